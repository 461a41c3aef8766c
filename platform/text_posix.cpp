/*
 * The POSIX side of the text conversions. Code-page conversions go through iconv, naming the
 * charset after the Windows code-page number; when iconv does not know that name the text is
 * returned unchanged, and characters it cannot convert become '?'. Conversion between UTF-8 and
 * wchar_t is done by hand, each wchar_t holding one UTF-32 code point, and malformed input becomes
 * U+FFFD one byte at a time. Paths are byte strings here, so the path conversions pass the UTF-8
 * through as it is.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace folio {

namespace {

// Code page 0 stands for the system code page, fixed at 936 here, so it gives "CP936"; 1252 gives
// "CP1252".
std::string codePageName(unsigned codePage) {
    if (codePage == 0) codePage = systemAnsiCodePage();
    if (codePage == 65001) return "UTF-8";
    if (codePage == 20127) return "ASCII";
    if (codePage == 28591) return "ISO-8859-1";
    return "CP" + std::to_string(codePage);
}

// Length of the UTF-8 sequence that starts with `lead`, at least 1 so that a stray byte
// is skipped on its own.
std::size_t utf8SequenceLength(unsigned char lead) {
    // 0xE4 has the form 1110xxxx and gives 3; a continuation byte (10xxxxxx), or any byte from
    // 0xF8 up, gives 1.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

class Converter {
public:
    // iconv_open reports failure as (iconv_t)-1, which ok() tests and the destructor skips.
    // Copying is deleted, so the descriptor is closed once.
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; a character that cannot be converted becomes '?' (one source
    // character when the source is UTF-8, one byte otherwise).
    std::string run(std::string_view in, bool sourceIsUtf8) {
        std::string out;
        out.reserve(in.size() + 16);
        // iconv takes char** for its input but does not write through it.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            // A result other than -1 means all the input was used. E2BIG only means the 4096-byte
            // buffer filled; its contents are already appended, so the loop runs again with an
            // empty buffer.
            if (r != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated sequence at the end): replace one character.
            std::size_t skip = sourceIsUtf8 ? utf8SequenceLength(static_cast<unsigned char>(*src)) : 1;
            // For example, "a€b" converted to ASCII turns 'a' into 'a', stops at the three bytes
            // of €, skips them and writes '?', then converts 'b', giving "a?b". The cap keeps a
            // sequence cut off at the end from running past the input.
            if (skip > srcLeft) skip = srcLeft;
            src += skip;
            srcLeft -= skip;
            out.push_back('?');
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        // Called with no input, iconv writes whatever ends a shift state, for encodings that have
        // one.
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string utf8FromPath(const std::filesystem::path& path) { return path.string(); }

unsigned systemAnsiCodePage() { return 936; }

std::string toAnsi(std::string_view utf8, unsigned codePage) {
    Converter converter(codePageName(codePage), "UTF-8");
    // When iconv does not know the code page, the text is returned unchanged.
    if (!converter.ok()) return std::string(utf8);
    return converter.run(utf8, true);
}

std::string fromAnsi(std::string_view ansi, unsigned codePage) {
    Converter converter("UTF-8", codePageName(codePage));
    if (!converter.ok()) return std::string(ansi);
    return converter.run(ansi, false);
}

std::wstring widen(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = utf8SequenceLength(lead);
        char32_t code = 0xFFFD;
        if (length == 1 && lead < 0x80) {
            code = lead;
        } else if (length > 1 && i + length <= utf8.size()) {
            // Masks off the length bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3 and 0x07
            // for 4. For "é" (C3 A9) this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            code = lead & (0x7F >> length);
            bool valid = true;
            for (std::size_t k = 1; k < length; ++k) {
                auto next = static_cast<unsigned char>(utf8[i + k]);
                if ((next & 0xC0) != 0x80) { valid = false; break; }
                code = (code << 6) | (next & 0x3F);
            }
            // A bad continuation byte gives U+FFFD and decoding resumes at the next byte, so only
            // the lead byte is used up. A sequence cut off by the end of the text, or a stray
            // continuation byte, takes the else branch below with the same result.
            if (!valid) { code = 0xFFFD; length = 1; }
        } else {
            length = 1;
        }
        out.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return out;
}

std::string narrow(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        auto c = static_cast<char32_t>(w);
        // A surrogate or a value past U+10FFFF cannot be encoded and becomes U+FFFD (EF BF BD).
        // U+20AC takes the 3-byte branch and gives E2 82 AC.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace folio
