#pragma once
// Signing the outputs (Authenticode, SHA-256) with osslsigncode, each one complete and under
// its temporary name, so that an unsigned or half-signed program never stands at an output's
// path. The password goes to osslsigncode through a pipe: never in an argument (which any
// user of the machine can read), a file or a message.
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace folio::cli {

struct SigningKey {
    std::filesystem::path pkcs12;  // certificate and private key
    std::string password;          // of the PKCS#12 file
    std::string timestampUrl;      // an RFC 3161 time-stamping server; empty: none
};

// Reads a password from FILE, or from standard input for "-": its first line, without its
// line end. `flag` names the option in the failure's message.
Result<std::string> readPasswordLine(const std::string& file, const std::string& flag);

// Signs `file` in place: the signed program is written beside it and takes its place only
// when osslsigncode has finished it. A failure leaves `file` as it was.
Status signOutput(const SigningKey& key, const std::filesystem::path& file);

}  // namespace folio::cli
