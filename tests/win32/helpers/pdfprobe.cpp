// Stands in for the end user's PDF reader in the tests: registered as the handler of .pdf
// in the test prefix, it copies the document it is asked to open to %FOLIO_PROBE_OUT% and
// writes the path it was given to %FOLIO_PROBE_OUT%.path, then ends.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t out[MAX_PATH];
    if (!GetEnvironmentVariableW(L"FOLIO_PROBE_OUT", out, MAX_PATH)) return 3;
    if (!CopyFileW(argv[1], out, FALSE)) return 4;
    std::wstring pathFile = std::wstring(out) + L".path";
    FILE* f = _wfopen(pathFile.c_str(), L"wb");
    if (!f) return 5;
    fwrite(argv[1], sizeof(wchar_t), wcslen(argv[1]), f);
    fclose(f);
    return 0;
}
