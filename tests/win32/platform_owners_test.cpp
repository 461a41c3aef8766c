// The Windows owners of platform/ that the viewer relies on: a registry key opened for
// reading only (the installed fonts' key), a scope that gives back what a DC held, and a
// DIB section that draws into its own pixels and leaves nothing behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <utility>

#include "platform/handles.h"
#include "platform/registry_key_win.h"

namespace {

using folio::RegistryKey;

constexpr const wchar_t* kParent = L"Software\\FolioEXE-tests";
constexpr const wchar_t* kKey = L"Software\\FolioEXE-tests\\RegistryKey";

// Straight through the registry functions, apart from the code under test.
bool keyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class RegistryKeyForReading : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kParent); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kParent); }
};

TEST_F(RegistryKeyForReading, AMissingKeyStaysMissingAndReadsNothing) {
    RegistryKey key = RegistryKey::openForReading(HKEY_CURRENT_USER, kKey);
    EXPECT_FALSE(key);
    EXPECT_EQ(key.read("Name").found, RegistryKey::Found::Missing);
    EXPECT_FALSE(keyExists(kKey));
}

TEST_F(RegistryKeyForReading, ReadsWhatWasWrittenButWritesNothing) {
    {
        RegistryKey writer(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer.write("Name", "宋体 (TrueType)"));
    }
    RegistryKey reader = RegistryKey::openForReading(HKEY_CURRENT_USER, kKey);
    ASSERT_TRUE(reader);
    RegistryKey::Value value = reader.read("Name");
    EXPECT_EQ(value.found, RegistryKey::Found::Text);
    EXPECT_EQ(value.text, "宋体 (TrueType)");
    EXPECT_FALSE(reader.write("Other", "x"));
    EXPECT_EQ(reader.read("Other").found, RegistryKey::Found::Missing);

    // A moved key is open in its new owner only, and closed once.
    RegistryKey moved = std::move(reader);
    EXPECT_FALSE(reader);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.read("Name").text, "宋体 (TrueType)");
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKeyW(moved.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 1u);
}

TEST(GdiOwners, ASelectScopeGivesBackWhatTheDcHeldEvenAfterSwitching) {
    folio::win::MemoryDC dc(nullptr);
    ASSERT_TRUE(dc.get());
    HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_BRUSH);
    folio::win::BrushHandle first(CreateSolidBrush(RGB(1, 2, 3))), second(CreateSolidBrush(RGB(4, 5, 6)));
    {
        folio::win::SelectScope brush(dc.get(), first.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), first.get());
        brush.select(second.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), second.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), before);
}

TEST(GdiOwners, ADibSectionDrawsIntoItsPixelsAndLeavesNothingBehind) {
    HDC dc = nullptr;
    HGDIOBJ bitmap = nullptr;
    {
        folio::win::DibSection dib(folio::win::WindowDC(nullptr).get(), 4, 3);
        ASSERT_TRUE(dib);
        dc = dib.dc();
        bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
        folio::win::BrushHandle red(CreateSolidBrush(RGB(255, 0, 0)));
        RECT one{1, 2, 2, 3};  // column 1 of the last row: top-down rows
        FillRect(dc, &one, red.get());
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(dib.bits());
        EXPECT_EQ(pixels[2 * 4 + 1] & 0xFFFFFFu, 0xFF0000u);
        EXPECT_EQ(pixels[1] & 0xFFFFFFu, 0u);
    }
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetObjectType(dc), 0u);
}

}  // namespace
