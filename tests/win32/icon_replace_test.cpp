// The icon replacement on Windows: the Windows backend on the real viewer stub, what the
// system then reads from the file, and agreement with our own PE writer.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "format/compressfunction.h"
#include "format/container_reader.h"
#include "convert/icon_replace.h"
#include "convert/output_builder.h"
#include "native/pdf_fixture.h"
#include "convert/pe_resources.h"
#include "platform/system.h"
#include "platform/text.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
Bytes readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's contents entirely, creating it if needed.
void writeAll(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Test data is found under FOLIO_TEST_DATA, with the name converted from UTF-8.
fs::path dataFile(const std::string& name) { return pathFromUtf8(FOLIO_TEST_DATA) / pathFromUtf8(name); }

// Little-endian 32-bit read; the top byte is widened before the shift by 24 so it cannot shift
// into the sign bit of an int. Bytes 01 02 00 00 give 513.
std::uint32_t word(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Little-endian 16-bit read.
std::uint16_t half(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// The bytes of image k of an icon file.
Bytes iconImage(const Bytes& icon, std::size_t k) {
    // After the 6-byte header each directory entry is 16 bytes, with the image size at byte 8 and
    // its file offset at byte 12; for image 1 that is offsets 30 and 34.
    std::uint32_t size = word(icon, 6 + 16 * k + 8), offset = word(icon, 6 + 16 * k + 12);
    return Bytes(icon.begin() + offset, icon.begin() + offset + size);
}

// A synthetic icon file; the images are opaque to the replacement.
Bytes makeIcon(const std::vector<std::array<std::uint16_t, 3>>& entries /* size, planes, bits */) {
    // Reserved 0, type 1, then the count as a 16-bit value whose high byte is 0.
    Bytes out = {0, 0, 1, 0, static_cast<std::uint8_t>(entries.size()), 0};
    // Images follow the header and all entries: with three entries the first starts at 54.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Image k is 40 + 10k bytes, so 40, 50, 60; distinct sizes make a swapped image
        // detectable.
        std::uint32_t size = 40 + 10 * static_cast<std::uint32_t>(k);
        // Width and height both take the low byte of the size, so 256 becomes 0; colour count and
        // reserved are 0, then the low bytes of planes and bit count.
        Bytes e = {static_cast<std::uint8_t>(entries[k][0]), static_cast<std::uint8_t>(entries[k][0]), 0, 0,
                   static_cast<std::uint8_t>(entries[k][1]), 0, static_cast<std::uint8_t>(entries[k][2]), 0};
        for (int i = 0; i < 4; ++i) e.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        for (int i = 0; i < 4; ++i) e.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
        out.insert(out.end(), e.begin(), e.end());
        offset += size;
    }
    for (std::size_t k = 0; k < entries.size(); ++k)
        for (std::uint32_t i = 0; i < 40 + 10 * k; ++i) out.push_back(static_cast<std::uint8_t>(k * 31 + i));
    return out;
}

// The group the replacement must write: the stub's reserved and type fields (0, 1), the
// count, then each directory entry's first 12 bytes and its image id.
Bytes expectedGroup(const Bytes& icon) {
    // Copies the count from bytes 4 and 5 of the icon file.
    Bytes group = {0, 0, 1, 0, icon[4], icon[5]};
    for (std::size_t k = 0; k < half(icon, 4); ++k) {
        group.insert(group.end(), icon.begin() + static_cast<std::ptrdiff_t>(6 + 16 * k),
                     icon.begin() + static_cast<std::ptrdiff_t>(6 + 16 * k + 12));
        // Each 12-byte entry is followed by a 16-bit image id, k + 1, so the ids run 1 to n and
        // each group entry is 14 bytes.
        group.push_back(static_cast<std::uint8_t>(k + 1));
        group.push_back(static_cast<std::uint8_t>((k + 1) >> 8));
    }
    return group;
}

// The file's icon resources as the system enumerates them: (type, name) -> language -> bytes.
using SystemResources = std::map<std::pair<int, std::wstring>, std::map<WORD, Bytes>>;

// Carries the result map and the current type and name into the enumeration callbacks, which
// receive only one LONG_PTR.
struct EnumContext {
    SystemResources* out;
    int type;
    std::wstring name;
};

// Stores the bytes of this language's resource under the type and name being enumerated.
BOOL CALLBACK onLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param) {
    auto* c = reinterpret_cast<EnumContext*>(param);
    HRSRC found = FindResourceExW(module, type, name, language);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    (*c->out)[{c->type, c->name}][language] = Bytes(bytes, bytes + SizeofResource(module, found));
    return TRUE;
}

BOOL CALLBACK onName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    auto* c = reinterpret_cast<EnumContext*>(param);
    // Integer names become decimal text, so they compare with keys like L"1" built in
    // expectedIconResources.
    c->name = IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name);
    EnumResourceLanguagesW(module, type, name, onLanguage, param);
    return TRUE;
}

// Loaded as a data file, then types 3 and 14 are enumerated: the images and the group, as
// expectedIconResources keys them.
SystemResources systemIconResources(const fs::path& exe) {
    SystemResources out;
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        ADD_FAILURE() << "LoadLibraryEx failed: " << GetLastError();
        return out;
    }
    EnumContext context{&out, 0, {}};
    for (int type : {3, 14}) {
        context.type = type;
        EnumResourceNamesW(module, MAKEINTRESOURCEW(type), onName, reinterpret_cast<LONG_PTR>(&context));
    }
    FreeLibrary(module);
    return out;
}

// What the system must list after replacing the stub's icon with `icon`.
SystemResources expectedIconResources(const Bytes& icon) {
    SystemResources out;
    // Images get ids 1 to n and the group is named MAINICON, all in 1033; map equality also fails
    // if any stub resource in 2052 remains.
    for (std::size_t k = 0; k < half(icon, 4); ++k) out[{3, std::to_wstring(k + 1)}][1033] = iconImage(icon, k);
    out[{14, L"MAINICON"}][1033] = expectedGroup(icon);
    return out;
}

class IconTest : public ::testing::Test {
protected:
    // A fresh folder named with a new GUID per test, removed on teardown with errors ignored.
    void SetUp() override {
        dir = pathFromUtf8(TempFolderPath()) / pathFromUtf8("folio-icon-" + NewGuidText());
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Writes a fresh copy of the stub into the test folder and returns its path.
    fs::path stub(const std::string& name = "stub.exe") {
        fs::path exe = dir / pathFromUtf8(name);
        EXPECT_TRUE(ExtractStub("exefile", "head", exe));
        return exe;
    }
    fs::path writeIcon(const Bytes& bytes, const std::string& name = "icon.ico") {
        fs::path icon = dir / pathFromUtf8(name);
        writeAll(icon, bytes);
        return icon;
    }
    // The message is empty on success, which the tests compare against "".
    static std::string failure(ResourceUpdater& updater, const fs::path& exe, const fs::path& icon) {
        return ReplaceMainIconWith(updater, exe, icon).message();
    }
    static std::string windowsFailure(const fs::path& exe, const fs::path& icon) {
        auto updater = makeWindowsResourceUpdater();
        return failure(*updater, exe, icon);
    }
    fs::path dir;
};

// Before any replacement the stub holds exactly three images and one group, each in language 2052
// only.
TEST_F(IconTest, TheStubStartsWithItsGroupAndImagesIn2052) {
    SystemResources before = systemIconResources(stub());
    std::vector<std::pair<int, std::wstring>> keys;
    for (const auto& [k, languages] : before) {
        keys.push_back(k);
        EXPECT_EQ(languages.size(), 1u);
        EXPECT_EQ(languages.begin()->first, 2052);
    }
    // Map order sorts by type and then by name text, so the images precede the group.
    std::vector<std::pair<int, std::wstring>> expected = {{3, L"1"}, {3, L"2"}, {3, L"3"}, {14, L"MAINICON"}};
    EXPECT_EQ(keys, expected);
}

TEST_F(IconTest, WindowsBackendReplacesTheStubsIconIn1033) {
    struct Case {
        const char* what;
        Bytes icon;
    } cases[] = {
        {"four images from a real icon file", readAll(dataFile("four.ico"))},
        {"planes and bit count of 0 copied", makeIcon({{16, 0, 0}, {32, 1, 0}, {48, 0, 32}})},
        {"no images", makeIcon({})},
    };
    // Each case starts from a freshly extracted stub and removes it afterwards.
    for (const Case& c : cases) {
        fs::path exe = stub();
        EXPECT_EQ(windowsFailure(exe, writeIcon(c.icon)), "") << c.what;
        EXPECT_EQ(systemIconResources(exe), expectedIconResources(c.icon)) << c.what;
        // Nothing else was lost on the way (the manifest, for one).
        ResourceTable table = readPeResources(readAll(exe));
        // The resource of type 24, id 1, language 1033 must still be present after the update.
        EXPECT_EQ(table.count(ResourceKey{ResourceName::number(24), ResourceName::number(1), 1033}), 1u) << c.what;
        fs::remove(exe);
    }
}

TEST_F(IconTest, WindowsBackendRefusalsLeaveTheFileUnchanged) {
    // One byte over 1,048,576; the exact size is accepted below, so that is the largest allowed.
    Bytes big = makeIcon({{16, 1, 32}});
    big.resize(1048577, 0);
    Bytes mz = makeIcon({{16, 1, 32}});
    // An MZ start makes the file look like an executable.
    mz[0] = 'M';
    mz[1] = 'Z';
    // The header claims three entries, which need 6 + 48 = 54 bytes, but the file has only 40.
    Bytes threeIn40 = {0, 0, 1, 0, 3, 0};
    threeIn40.resize(40, 0);
    Bytes pastEnd = makeIcon({{16, 1, 32}});
    // The last image is one byte short of its stated size.
    pastEnd.pop_back();
    Bytes exact = makeIcon({{16, 1, 32}});
    exact.resize(1048576, 0);
    struct Case {
        const char* what;
        Bytes icon;
        std::string message;
    } cases[] = {
        {"1,048,577 bytes", big, "Resource update error: [IUPDATE] Icon file is too large"},
        {"5 bytes", Bytes{0, 0, 1, 0, 0}, "Resource update error: [] Icon file is invalid"},
        {"starts with MZ", mz, "Resource update error: [] Icon file is invalid"},
        {"3 images in 40 bytes", threeIn40, "Resource update error: [] Icon file is invalid"},
        {"image past the end", pastEnd, "Resource update error: [] Icon file is invalid"},
    };
    // Every refusal runs on the same file, and comparing its bytes after each shows that none left
    // a partial change.
    fs::path exe = stub();
    Bytes before = readAll(exe);
    for (const Case& c : cases) {
        EXPECT_EQ(windowsFailure(exe, writeIcon(c.icon)), c.message) << c.what;
        EXPECT_EQ(readAll(exe), before) << c.what;
    }
    // The accepted size does change the stub, so it is tried only after the refusals.
    EXPECT_EQ(windowsFailure(exe, writeIcon(exact)), "") << "exactly 1,048,576 bytes";

    // A PE without an icon group must fail at the resource lookup and stay unchanged.
    fs::path noIcon = dir / "without_icon.exe";
    fs::copy_file(dataFile("pe/without_icon.exe"), noIcon);
    Bytes noIconBefore = readAll(noIcon);
    EXPECT_EQ(windowsFailure(noIcon, writeIcon(makeIcon({{16, 1, 32}}))),
              "Resource update error: [] FindResource failed (1)(1814)");
    EXPECT_EQ(readAll(noIcon), noIconBefore);

    fs::path text = dir / "text.exe";
    // Not a PE at all; only the message prefix is checked, since a system error code follows it.
    writeAll(text, Bytes{'h', 'e', 'l', 'l', 'o'});
    std::string message = windowsFailure(text, writeIcon(makeIcon({{16, 1, 32}})));
    EXPECT_EQ(message.rfind("Resource update error: [] BeginUpdateResource failed (1)(", 0), 0u) << message;
    EXPECT_EQ(readAll(text), (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

// Both backends on the same inputs; the results also go to a folder where a pefile check
// (ctest: icon.backends_agree) compares them after this suite.
TEST(IconBackendsAgree, SameResourcesFromBothBackends) {
    // Cleared first so files left by an earlier run cannot reach the later pefile check.
    fs::path out = pathFromUtf8(FOLIO_ICON_OUTPUT);
    std::error_code ignored;
    fs::remove_all(out, ignored);
    fs::create_directories(out);
    fs::path icon = dataFile("four.ico");
    struct Input {
        std::string name;
        bool fromStub;
    } inputs[] = {{"stub", true}, {"fixture", false}};
    for (const Input& input : inputs) {
        fs::path viaWindows = out / pathFromUtf8(input.name + "-windows.exe");
        fs::path viaPortable = out / pathFromUtf8(input.name + "-portable.exe");
        // Both copies start from identical bytes, so any difference comes from the backend.
        for (const fs::path& exe : {viaWindows, viaPortable}) {
            if (input.fromStub) {
                ASSERT_TRUE(ExtractStub("exefile", "head", exe));
            }
            else fs::copy_file(dataFile("pe/with_icon.exe"), exe);
        }
        auto windows = makeWindowsResourceUpdater();
        auto portable = makePortableResourceUpdater();
        EXPECT_TRUE(ReplaceMainIconWith(*windows, viaWindows, icon)) << input.name;
        EXPECT_TRUE(ReplaceMainIconWith(*portable, viaPortable, icon)) << input.name;
        // Both backends must produce the same parsed resource table.
        EXPECT_EQ(readPeResources(readAll(viaWindows)), readPeResources(readAll(viaPortable))) << input.name;
        // The portable result must also read back through the system as the expected resources.
        EXPECT_EQ(systemIconResources(viaPortable), expectedIconResources(readAll(icon))) << input.name;
    }
}

// What Windows itself makes of the new icon: the group picks the image of each size from
// the icon file, each image (the 256-pixel one PNG-compressed) decodes at its size, and the
// shell sees one icon.
TEST_F(IconTest, WindowsReadsTheNewIconFromBothBackendsResults) {
    Bytes icon = readAll(dataFile("four.ico"));
    fs::path iconFile = writeIcon(icon);
    std::map<int, Bytes> imageOfSize;
    // A width byte of 0 stands for 256, so the map is keyed by real pixel size; four distinct
    // sizes are required.
    for (std::size_t k = 0; k < half(icon, 4); ++k) imageOfSize[icon[6 + 16 * k] ? icon[6 + 16 * k] : 256] = iconImage(icon, k);
    ASSERT_EQ(imageOfSize.size(), 4u);

    auto windows = makeWindowsResourceUpdater();
    auto portable = makePortableResourceUpdater();
    for (ResourceUpdater* updater : {windows.get(), portable.get()}) {
        fs::path exe = stub(updater == windows.get() ? "windows.exe" : "portable.exe");
        ASSERT_TRUE(ReplaceMainIconWith(*updater, exe, iconFile));
        HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        HRSRC groupResource = FindResourceW(module, L"MAINICON", MAKEINTRESOURCEW(14));
        ASSERT_NE(groupResource, nullptr);
        auto* group = static_cast<BYTE*>(LockResource(LoadResource(module, groupResource)));
        for (const auto& [size, bytes] : imageOfSize) {
            // Asks Windows which image id the group picks for this size; it must be the image
            // copied from that entry.
            int id = LookupIconIdFromDirectoryEx(group, TRUE, size, size, LR_DEFAULTCOLOR);
            HRSRC imageResource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
            ASSERT_NE(imageResource, nullptr) << size;
            auto* image = static_cast<BYTE*>(LockResource(LoadResource(module, imageResource)));
            DWORD length = SizeofResource(module, imageResource);
            EXPECT_EQ(Bytes(image, image + length), bytes) << size;
            // The image must decode, and the bitmap width must equal the size it was picked for.
            HICON decoded = CreateIconFromResourceEx(image, length, TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
            ASSERT_NE(decoded, nullptr) << size;
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(decoded, &info));
            BITMAP bitmap{};
            // The colour bitmap when present, otherwise the mask.
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, size);
            // GetIconInfo hands back bitmaps the caller must delete.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(decoded);
            // Loading the group by name at this size must also succeed.
            HICON loaded = static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
            EXPECT_NE(loaded, nullptr) << size;
            if (loaded) DestroyIcon(loaded);
        }
        FreeLibrary(module);
        // An index of -1 asks for the icon count, which must be exactly one.
        EXPECT_EQ(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0), 1u);
        HICON large = nullptr, small = nullptr;
        ExtractIconExW(exe.c_str(), 0, &large, &small, 1);
        EXPECT_NE(large, nullptr);
        EXPECT_NE(small, nullptr);
        if (large) DestroyIcon(large);
        if (small) DestroyIcon(small);
    }
}

// The whole road: the builder replaces the icon of a real Output EXE, and the container
// appended after it still reads back the document.
TEST_F(IconTest, OutputBuiltWithAChosenIconCarriesItAndItsDocument) {
    fs::path source = dir / "doc.pdf";
    const std::string text = folio::test::pdfOfSize(5000, 7);
    const Bytes pdf(text.begin(), text.end());
    writeAll(source, pdf);
    BuildRequest request;
    request.source = source;
    request.output = dir / "doc.exe";
    request.settings = initialBuildSettings();
    // Icon replacement is switched on explicitly in the otherwise initial settings.
    request.settings.icon.replace = true;
    request.settings.icon.file = dataFile("four.ico");
    BuildProgress progress;
    BuildObserver observer;
    BuildOutcome outcome = BuildOutput(request, progress, observer, BuildEnvironment::platformDefault());
    ASSERT_TRUE(outcome.built) << outcome.status.message();

    // The built output carries the same icon resources as a stub updated directly.
    EXPECT_EQ(systemIconResources(request.output), expectedIconResources(readAll(dataFile("four.ico"))));
    // The container appended after the executable must still open and restore the document byte
    // for byte.
    ContainerReader reader(request.output);
    ASSERT_TRUE(reader.ok()) << reader.error();
    ASSERT_TRUE(reader.restoreDocument(dir / "restored.pdf"));
    EXPECT_EQ(readAll(dir / "restored.pdf"), pdf);
}

}  // namespace
}  // namespace folio
