#pragma once
// What an output carries of the protection chosen for it, and the expiry rule the viewer
// applies. Only the encryption of the document with an open password really protects it;
// the permissions and the expiry are deterrents the open-source viewer honours.
//
// The protection entry, `option\protect.dll`, is packed only when some protection was
// chosen (outputs without keep every byte) and read only by viewers that know it:
//   1. the expiry date, YYYY-MM-DD, or empty
//   2. the days the document may be read after its first opening, 0 for no limit
//   3. 1 when the document is encrypted with an open password, else 0
//   4. 1 when printing is allowed, else 0
//   5. 1 when copying is allowed, else 0
//   6. the output's own identity: 32 hexadecimal digits made when it was built, under
//      which a viewer remembers when it first and last showed it
// Lines 3 to 5 repeat what the document's own encryption says, for `inspect`; the viewer
// takes the permissions from the document itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/lines.h"
#include "platform/result.h"

namespace folio {

inline constexpr const char* kProtectionFile = "protect.dll";
inline constexpr const char* kProtectionName = "option\\protect.dll";

// A calendar date.
struct CivilDate {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};
// Strictly YYYY-MM-DD, a real date from 2000-01-01 to 9999-12-31; nothing otherwise.
std::optional<CivilDate> parseCivilDate(std::string_view text);
std::string civilDateText(const CivilDate& date);
// Days since 1970-01-01 and back.
std::int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(std::int64_t days);

// The protection the converter and folioexe-cli are asked for. The passwords live only for
// the build: they go into the document's encryption and nowhere else.
struct ProtectionSettings {
    std::string openPassword;         // set: the document is encrypted (AES-256) with it
    std::string ownerPassword;        // for the permissions; empty: a random one, never shown
    bool allowPrint = true;
    bool allowCopy = true;
    std::string expiresOn;            // YYYY-MM-DD or empty
    unsigned expiresAfterDays = 0;    // 0: no limit
    // Whether the document must be rewritten (encryption or permissions).
    bool rewritesDocument() const { return !openPassword.empty() || !allowPrint || !allowCopy; }
    bool any() const { return rewritesDocument() || !expiresOn.empty() || expiresAfterDays > 0; }
};

inline constexpr std::size_t kMaxPasswordBytes = 127;  // what the PDF standard's AES-256 keys take
inline constexpr unsigned kMaxExpiryDays = 36500;

// What is wrong with the settings, checked before any output is built: an empty or
// over-long password, an expiry date that is no date or lies before `today`, a day count
// out of range. Ok when nothing is.
Status checkProtection(const ProtectionSettings& settings, const CivilDate& today);

// The entry as the viewer and inspect read it.
struct ProtectionEntry {
    std::optional<CivilDate> expiresOn;
    unsigned expiresAfterDays = 0;
    bool encrypted = false;
    bool allowPrint = true;
    bool allowCopy = true;
    std::string identity;
};
// The entry's lines for settings that `any()`; `identity` is 32 hexadecimal digits.
Lines protectionOptionLines(const ProtectionSettings& settings, const std::string& identity);
// The entry read back. A damaged entry (a date that is not one, a count that is no number,
// no identity) is a failure: a viewer then shows nothing rather than guess.
Result<ProtectionEntry> parseProtectionEntry(const Lines& lines);

// The date on this machine's clock, in its time zone; its offset from UTC now, in seconds;
// the seconds since 1970 (UTC).
CivilDate localToday();
std::int64_t utcOffsetNow();
std::int64_t secondsNow();

// When a viewer first and last showed an output (seconds since 1970, UTC; 0: never).
struct SeenTimes {
    std::int64_t first = 0;
    std::int64_t latest = 0;
};
struct ExpiryVerdict {
    bool expired = false;
    SeenTimes seen;  // to remember: the first showing, and the latest moment seen so far
};
// The expiry rule. A clock turned back does not reopen an output: the moment taken is the
// later of now and the latest moment a viewer saw before. The date expires at the end of
// that day on the reader's clock (`utcOffsetSeconds` is its offset from UTC); a day count
// runs from the first showing.
ExpiryVerdict checkExpiry(const ProtectionEntry& entry, const SeenTimes& seen, std::int64_t now,
                          std::int64_t utcOffsetSeconds);

// "first;latest" as a viewer stores them, and back; a damaged text reads as nothing.
std::string seenTimesText(const SeenTimes& seen);
std::optional<SeenTimes> parseSeenTimes(std::string_view text);

}  // namespace folio
