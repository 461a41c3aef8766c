// The resource update interface over the Windows functions.
//
// Wine (at least 8.0) ignores the deletion of a resource that is already in the file:
// UpdateResourceW without data succeeds, yet the entry is still there after
// EndUpdateResourceW. Real Windows deletes it. So that deleting works the same on both, an
// update that deletes anything is written differently at the end: every resource of the
// file is copied out, the changes are applied to that copy, and the whole set is written
// by an update that begins with bDeleteExistingResources = TRUE.
#include "platform/resource_update.h"

#include <windows.h>

#include <map>
#include <optional>
#include <utility>

namespace folio {

namespace {

// A ResourceName as the Win32 functions take it; the text is kept alive with it.
class Win32Name {
public:
    // Copies the text element by element into a std::wstring, so that get() can hand out a pointer
    // that stays valid as long as this object lives.
    explicit Win32Name(const ResourceName& name)
        : text_(name.text.begin(), name.text.end()), number_(name.isNumber()), id_(name.id) {}
    // A numeric name travels as MAKEINTRESOURCEW(id) inside the pointer itself. A text name is the
    // c_str() of text_, so the pointer must not outlive this object.
    LPCWSTR get() const { return number_ ? MAKEINTRESOURCEW(id_) : text_.c_str(); }

private:
    std::wstring text_;
    bool number_;
    WORD id_;
};

// Turns a name given to an enumeration callback back into a ResourceName. A pointer for which
// IS_INTRESOURCE is true carries the id in its low word. Otherwise the characters up to the
// terminating zero are copied, so the result no longer refers to the callback's string.
ResourceName nameFrom(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return ResourceName::number(static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name)));
    std::u16string text;
    for (const wchar_t* p = name; *p; ++p) text += static_cast<char16_t>(*p);
    return ResourceName::named(std::move(text));
}

// Identifies one resource entry. The ordering compares type, then name, then language, so that
// std::map can match a recorded change to the entry with the same three parts collected from the
// file.
struct Key {
    ResourceName type;
    ResourceName name;
    WORD language;
    bool operator<(const Key& o) const {
        if (type < o.type) return true;
        if (o.type < type) return false;
        if (name < o.name) return true;
        if (o.name < name) return false;
        return language < o.language;
    }
};

// Owns a handle from LoadLibraryExW and frees it on destruction. A null handle from a failed load
// is not freed, and copying is deleted so that two owners cannot free the same module.
class Library {
public:
    explicit Library(HMODULE module) : module_(module) {}
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

// The LONG_PTR carries the address of the output vector. Returning TRUE keeps
// EnumResourceLanguagesW going through every language.
BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) {
    reinterpret_cast<std::vector<std::uint16_t>*>(out)->push_back(language);
    return TRUE;
}

// Owns the module through library_, so the module stays loaded as long as this object lives.
class WindowsModule final : public ResourceModule {
public:
    explicit WindowsModule(HMODULE module) : library_(module) {}

    // FindResourceW takes the name before the type. The bytes are copied out of the locked
    // resource, so the result stays usable after the module is freed. When nothing is found only
    // the error code is set; load and lock failures also set their own status.
    LookupResult find(const ResourceName& type, const ResourceName& name) override {
        LookupResult result;
        Win32Name t(type), n(name);
        HRSRC found = FindResourceW(library_.get(), n.get(), t.get());
        if (!found) {
            result.error = GetLastError();
            return result;
        }
        HGLOBAL loaded = LoadResource(library_.get(), found);
        if (!loaded) {
            result.status = Lookup::LoadFailed;
            result.error = GetLastError();
            return result;
        }
        const void* bytes = LockResource(loaded);
        if (!bytes) {
            result.status = Lookup::LockFailed;
            result.error = GetLastError();
            return result;
        }
        DWORD size = SizeofResource(library_.get(), found);
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        result.bytes.assign(p, p + size);
        result.status = Lookup::Found;
        return result;
    }

    // The result of EnumResourceLanguagesW is not checked; when the type or name is absent, no
    // language is added and the list comes back empty.
    std::vector<std::uint16_t> languages(const ResourceName& type, const ResourceName& name) override {
        std::vector<std::uint16_t> out;
        Win32Name t(type), n(name);
        EnumResourceLanguagesW(library_.get(), t.get(), n.get(), collectLanguage, reinterpret_cast<LONG_PTR>(&out));
        return out;
    }

private:
    Library library_;
};

// Every resource of a module, read while it is loaded.
struct Collector {
    HMODULE module;
    // The bytes are copies because locked resource data lives in the module, which rewriteAll
    // frees before it writes the file.
    std::map<Key, std::vector<std::uint8_t>> resources;
    // Set by the first read that fails; from then on each callback level returns FALSE, so all
    // three enumerations stop.
    bool failed = false;
};

// Find, load and lock are chained, so any null stops the chain. The failure is recorded in the
// Collector, and FALSE ends the language enumeration. A key seen twice keeps the last bytes read.
BOOL CALLBACK collectOne(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param) {
    auto* c = reinterpret_cast<Collector*>(param);
    HRSRC found = FindResourceExW(module, type, name, language);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        c->failed = true;
        return FALSE;
    }
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    c->resources[Key{nameFrom(type), nameFrom(name), language}].assign(p, p + SizeofResource(module, found));
    return TRUE;
}

// The result of EnumResourceLanguagesW is not used. Only the failed flag decides whether to go on,
// so a failed read also stops the name enumeration.
BOOL CALLBACK collectName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    EnumResourceLanguagesW(module, type, name, collectOne, param);
    return !reinterpret_cast<Collector*>(param)->failed;
}

// The same pattern one level up: returning FALSE after a failure ends EnumResourceTypesW.
BOOL CALLBACK collectType(HMODULE module, LPWSTR type, LONG_PTR param) {
    EnumResourceNamesW(module, type, collectName, param);
    return !reinterpret_cast<Collector*>(param)->failed;
}

// Calls go in this order: begin, then any number of update and remove calls, then end. loadModule
// reads the file as it is on disk, without the pending changes. Every change goes both to the open
// Win32 update and to changes_, so that end can write the whole set again when a deletion was
// asked for.
class WindowsUpdater final : public ResourceUpdater {
public:
    // An update still open here was never ended, so its changes are discarded.
    ~WindowsUpdater() override {
        if (handle_) EndUpdateResourceW(handle_, TRUE);
    }

    // True only on the NT line of Windows as reported by GetVersionExW; false when that call
    // fails.
    bool systemSupported() const override {
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof version;
        return GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }

    // The recorded changes and the deletion flag are reset before opening, so a second begin
    // starts from nothing. FALSE keeps the file's existing resources unless they are removed. exe_
    // is set only when the handle opened.
    Status begin(const std::filesystem::path& exe) override {
        changes_.clear();
        deletes_ = false;
        handle_ = BeginUpdateResourceW(exe.c_str(), FALSE);
        if (!handle_) return fail("BeginUpdateResourceW");
        exe_ = exe;
        return {};
    }

    // Maps the file as data only, so none of its code runs. It uses exe_, so it needs a successful
    // begin first. The returned module frees the mapping when it is destroyed.
    Result<std::unique_ptr<ResourceModule>> loadModule() override {
        HMODULE module = LoadLibraryExW(exe_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module) return fail("LoadLibraryExW");
        return std::unique_ptr<ResourceModule>(std::make_unique<WindowsModule>(module));
    }

    Status update(const ResourceName& type, const ResourceName& name, std::uint16_t language,
                std::span<const std::uint8_t> data) override {
        static const std::uint8_t none = 0;
        Win32Name t(type), n(name);
        // A null pointer would ask for a deletion; an empty resource is still a resource.
        void* bytes = const_cast<std::uint8_t*>(data.empty() ? &none : data.data());
        if (!UpdateResourceW(handle_, t.get(), n.get(), language, bytes, static_cast<DWORD>(data.size())))
            return fail("UpdateResourceW");
        // A copy of the bytes is kept so that rewriteAll can write them again. An empty span is
        // kept as an empty vector, which rewriteAll turns back into the dummy pointer with size 0.
        changes_.push_back({Key{type, name, language}, std::vector<std::uint8_t>(data.begin(), data.end())});
        return {};
    }

    Status remove(const ResourceName& type, const ResourceName& name, std::uint16_t language) override {
        Win32Name t(type), n(name);
        // A null pointer with size 0 asks UpdateResourceW to delete the entry.
        if (!UpdateResourceW(handle_, t.get(), n.get(), language, nullptr, 0)) return fail("UpdateResourceW");
        // nullopt marks the deletion in changes_, and deletes_ sends end through rewriteAll.
        changes_.push_back({Key{type, name, language}, std::nullopt});
        deletes_ = true;
        return {};
    }

    // The handle is taken out first, so neither a second end nor the destructor ends it again; a
    // second end reports ERROR_INVALID_HANDLE. Without deletions the Win32 update is ended
    // normally, or discarded when asked. With deletions its pending changes are dropped, and
    // rewriteAll writes them again from changes_.
    Status end(bool discard) override {
        HANDLE handle = std::exchange(handle_, nullptr);
        if (!handle) return Failure{"EndUpdateResourceW", ERROR_INVALID_HANDLE};
        if (discard || !deletes_) {
            if (!EndUpdateResourceW(handle, discard ? TRUE : FALSE)) return fail("EndUpdateResourceW");
            return {};
        }
        EndUpdateResourceW(handle, TRUE);
        return rewriteAll();
    }

private:
    // The failed call's name and the system's code for it.
    static Failure fail(const char* call) { return Failure{call, GetLastError()}; }

    // Writes the file's resources with the changes applied as a whole new set.
    Status rewriteAll() {
        Collector collector;
        {
            // The block frees the module before the file is opened for update; the collected bytes
            // are copies, so they outlive it. Only collector.failed is read as a failed
            // enumeration.
            Library library(LoadLibraryExW(exe_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
            if (!library.get()) return fail("LoadLibraryExW");
            collector.module = library.get();
            EnumResourceTypesW(library.get(), collectType, reinterpret_cast<LONG_PTR>(&collector));
            if (collector.failed) return fail("EnumResourceTypesW");
        }
        // Changes are applied in the order they were made, so the last one for a key wins.
        // Updating X and then removing it leaves X out; removing X and then updating it leaves X
        // with the new bytes. Removing a key the file lacks changes nothing.
        for (auto& [key, data] : changes_) {
            if (data) collector.resources[key] = *data;
            else collector.resources.erase(key);
        }
        // TRUE drops every existing resource of the file when the update ends, so each one must be
        // written again from the collected set or it is lost.
        HANDLE handle = BeginUpdateResourceW(exe_.c_str(), TRUE);
        if (!handle) return fail("BeginUpdateResourceW");
        static const std::uint8_t none = 0;
        for (auto& [key, data] : collector.resources) {
            Win32Name t(key.type), n(key.name);
            void* bytes = const_cast<std::uint8_t*>(data.empty() ? &none : data.data());
            if (!UpdateResourceW(handle, t.get(), n.get(), key.language, bytes, static_cast<DWORD>(data.size()))) {
                // The error code is read before EndUpdateResourceW, which could overwrite it. The
                // discarding end leaves the file as it was.
                Failure failed = fail("UpdateResourceW");
                EndUpdateResourceW(handle, TRUE);
                return failed;
            }
        }
        // The file is written only here.
        if (!EndUpdateResourceW(handle, FALSE)) return fail("EndUpdateResourceW");
        return {};
    }

    // Null while no update is open.
    HANDLE handle_ = nullptr;
    // The file given to the last successful begin; loadModule and rewriteAll open it again by this
    // path.
    std::filesystem::path exe_;
    // Every change in call order; nullopt marks a deletion.
    std::vector<std::pair<Key, std::optional<std::vector<std::uint8_t>>>> changes_;
    bool deletes_ = false;
};

}  // namespace

// Each call returns a new updater with no update open.
std::unique_ptr<ResourceUpdater> makeWindowsResourceUpdater() { return std::make_unique<WindowsUpdater>(); }

}  // namespace folio
