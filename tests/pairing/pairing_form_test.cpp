#include "pairing/pairing_form.h"

#include <gtest/gtest.h>

namespace tavix {
namespace {

constexpr std::optional<Refusal> kAccepted = std::nullopt;

TEST(PairingForm, JudgesEveryServerTextAndCodeWithItsMessage) {
    struct Case {
        std::string server;
        std::string code;
        std::optional<Refusal> expected;
    };
    const Case cases[] = {
        {"https://tavix.example", "234567", kAccepted},
        {"https://tavix.example/", "999999", kAccepted},
        {"https://tavix.example:8443", "222222", kAccepted},
        {"https://tavix.example:8443/", "298765", kAccepted},
        {"https://127.0.0.1:8443", "234567", kAccepted},
        {"https://my-host.example.", "234567", kAccepted},
        // Not an https URL with a host.
        {"", "234567", kCheckPairingDetails},
        {"tavix.example", "234567", kCheckPairingDetails},
        {"http://tavix.example", "234567", kCheckPairingDetails},
        {"HTTPS://tavix.example", "234567", kCheckPairingDetails},
        {"Https://tavix.example", "234567", kCheckPairingDetails},
        {"ftp://tavix.example", "234567", kCheckPairingDetails},
        {"https://", "234567", kCheckPairingDetails},
        {"https:///", "234567", kCheckPairingDetails},
        {"https://:8443", "234567", kCheckPairingDetails},
        {"https:tavix.example", "234567", kCheckPairingDetails},
        {"https://tavix example", "234567", kCheckPairingDetails},
        // User, password, query and fragment refused even when empty.
        {"https://user@tavix.example", "234567", kCheckPairingDetails},
        {"https://user:secret@tavix.example", "234567", kCheckPairingDetails},
        {"https://@tavix.example", "234567", kCheckPairingDetails},
        {"https://:@tavix.example", "234567", kCheckPairingDetails},
        {"https://tavix.example?x=1", "234567", kCheckPairingDetails},
        {"https://tavix.example?", "234567", kCheckPairingDetails},
        {"https://tavix.example/?", "234567", kCheckPairingDetails},
        {"https://tavix.example#top", "234567", kCheckPairingDetails},
        {"https://tavix.example#", "234567", kCheckPairingDetails},
        // Codes: six digits from 2 to 9 only.
        {"https://tavix.example", "234560", kCheckPairingDetails},
        {"https://tavix.example", "123456", kCheckPairingDetails},
        {"https://tavix.example", "23456", kCheckPairingDetails},
        {"https://tavix.example", "2345678", kCheckPairingDetails},
        {"https://tavix.example", "23456a", kCheckPairingDetails},
        {"https://tavix.example", "234 567", kCheckPairingDetails},
        {"https://tavix.example", " 234567", kCheckPairingDetails},
        {"https://tavix.example", "", kCheckPairingDetails},
        {"https://tavix.example", "\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96\xEF\xBC\x97",
         kCheckPairingDetails},  // full-width digits
        // A https URL, but more than a host name and port.
        {"https://tavix.example/api", "234567", kInvalidServer},
        {"https://tavix.example//", "234567", kInvalidServer},
        {"https://tavix_example.com", "234567", kInvalidServer},
        {"https://[::1]:8443", "234567", kInvalidServer},
        {"https://tavix.example/%20", "234567", kInvalidServer},
        // The details come first: a path with a bad code is told about the code.
        {"https://tavix.example/api", "234561", kCheckPairingDetails},
        {"https://tavix.example//", "12", kCheckPairingDetails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("server \"" + c.server + "\", code \"" + c.code + "\"");
        const auto verdict = checkPairingForm(c.server, c.code);
        ASSERT_EQ(verdict.has_value(), c.expected.has_value());
        if (verdict) {
            EXPECT_EQ(verdict->title, c.expected->title);
            EXPECT_EQ(verdict->text, c.expected->text);
        }
    }
}

TEST(PairingForm, MessagesAreTheUsersOwnWords) {
    EXPECT_EQ(kCheckPairingDetails.title, "Check pairing details");
    EXPECT_EQ(kCheckPairingDetails.text, "Use an HTTPS server address and a valid 6-digit pairing code.");
    EXPECT_EQ(kInvalidServer.title, "Invalid server");
    EXPECT_EQ(kInvalidServer.text, "Use the HTTPS hostname, without a path.");
}

TEST(PairingForm, BaseDropsSlashesFromBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://tavix.example", "https://tavix.example"},
        {"https://tavix.example/", "https://tavix.example"},
        {"https://tavix.example:8443/", "https://tavix.example:8443"},
        {"https://tavix.example//", "https://tavix.example"},
        {"/a/b/", "a/b"},
        {"///", ""},
        {"", ""},
    };
    for (const auto& [server, base] : cases) EXPECT_EQ(baseOf(server), base) << server;
}

}  // namespace
}  // namespace tavix
