/*
 * Rewrites a PDF through MuPDF's writer with AES-256 encryption, handing every output byte to the
 * caller's sink through a custom fz_output. WriteProtectedPdf builds the write options from
 * PdfProtection and opens the document. It refuses a locked or signed document before writing
 * anything, then writes. Afterwards it wipes the password copies and turns MuPDF's outcome into
 * one Status, checking for a stop first.
 */
#include "pdf/pdf_protect.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "pdf/quiet_context.h"
#include "platform/system.h"
#include "platform/text.h"

namespace folio {

namespace {

// The sink as MuPDF's output: every write handed on at once (the sink buffers), the position
// counted for the cross-reference table.
struct SinkOutput {
    const PdfSink* sink = nullptr;
    std::int64_t written = 0;
    bool stopped = false;
};

// After the first refusal, every later write throws at once without calling the sink again. The
// throw leaves pdf_write_document for fz_catch, and stopped lets the caller report "stopped"
// instead of MuPDF's message.
void writeToSink(fz_context* ctx, void* state, const void* data, size_t count) {
    auto* out = static_cast<SinkOutput*>(state);
    if (out->stopped || !(*out->sink)(static_cast<const std::uint8_t*>(data), count)) {
        out->stopped = true;
        fz_throw(ctx, FZ_ERROR_GENERIC, "stopped");
    }
    out->written += static_cast<std::int64_t>(count);
}

// Output starts at byte 0 and only appends, so the count of bytes handed on so far is the current
// position.
std::int64_t tellSink(fz_context*, void* state) { return static_cast<SinkOutput*>(state)->written; }


// 32 hexadecimal digits from two fresh GUIDs: an owner password nobody knows.
std::string randomPassword() {
    std::string password;
    for (const std::string& guid : {NewGuidText(), NewGuidText()})
        for (char c : guid)
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) password += c;
    // Digits beyond 32 are cut and fewer are kept as they are. No digits at all gives the empty
    // string that WriteProtectedPdf refuses.
    return password.substr(0, 32);
}

void copyPassword(char (&field)[128], const std::string& password) {
    std::memset(field, 0, sizeof field);
    // At most 127 bytes are copied, so the zeroed last byte always ends the text: a 200-byte
    // password keeps its first 127.
    std::memcpy(field, password.data(), std::min(password.size(), sizeof field - 1));
}

}  // namespace

Status WriteProtectedPdf(const std::filesystem::path& source, const PdfProtection& protection, const PdfSink& sink) {
    const std::string owner = protection.ownerPassword.empty() ? randomPassword() : protection.ownerPassword;
    if (owner.empty()) return Status::failed("no owner password could be made");
    const std::string path = utf8FromPath(source);

    fz_context* ctx = newQuietContext();
    if (!ctx) return Status::failed("there is not enough memory to protect the document");

    SinkOutput state{&sink};
    pdf_write_options options = pdf_default_write_options;
    options.do_encrypt = PDF_ENCRYPT_AES_256;
    // Every permission bit is set first, then only the denied ones are cleared: refusing print
    // clears both print bits, plain and high quality.
    options.permissions = ~0;
    if (!protection.allowPrint) options.permissions &= ~(PDF_PERM_PRINT | PDF_PERM_PRINT_HQ);
    if (!protection.allowCopy) options.permissions &= ~PDF_PERM_COPY;
    copyPassword(options.upwd_utf8, protection.openPassword);
    copyPassword(options.opwd_utf8, owner);

    // Plain values only from here until the context is dropped: no C++ object may be
    // skipped by MuPDF's error jump.
    pdf_document* doc = nullptr;
    fz_output* out = nullptr;
    int locked = 0, signatures = 0;
    char message[256] = "";
    bool failed = false;
    fz_var(failed);
    fz_var(doc);
    fz_var(out);
    fz_var(locked);
    fz_var(signatures);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        locked = pdf_needs_password(ctx, doc);
        if (!locked) signatures = pdf_count_signatures(ctx, doc);
        if (!locked && signatures == 0) {
            out = fz_new_output(ctx, 0, &state, writeToSink, nullptr, nullptr);
            out->tell = tellSink;
            pdf_write_document(ctx, doc, out, &options);
            // Closed inside the try so that a failure of the last writes is caught like any other;
            // fz_always only drops the output.
            fz_close_output(ctx, out);
        }
    }
    fz_always(ctx) {
        fz_drop_output(ctx, out);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        failed = true;
        std::snprintf(message, sizeof message, "%s", fz_caught_message(ctx));
    }
    fz_drop_context(ctx);
    // The passwords were copied into the options: gone with them.
    volatile char* wipe = options.upwd_utf8;
    // The writes go through a volatile pointer, so they are not removed as dead stores even though
    // options is never read again.
    for (std::size_t i = 0; i < sizeof options.upwd_utf8; ++i) wipe[i] = 0;
    wipe = options.opwd_utf8;
    for (std::size_t i = 0; i < sizeof options.opwd_utf8; ++i) wipe[i] = 0;

    // Checked first because a stop also sets failed through the throw, and a cancel must not read
    // as a MuPDF failure.
    if (state.stopped) return Status::failed("stopped");
    if (failed) return Status::failed(std::string("the source cannot be rewritten with protection (") + message + ")");
    if (locked)
        return Status::failed("the source is locked by a password of its own: protection needs it unlocked");
    if (signatures > 0)
        return Status::failed("the source is digitally signed: rewritten with protection, its signatures would no "
                              "longer verify (protect the unsigned document, or choose no open password and no "
                              "permissions)");
    return {};
}

}  // namespace folio
