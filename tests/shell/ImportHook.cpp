/*
 * Swaps one entry in the running executable's import address table for a replacement while an
 * ImportHook lives, and restores the original when it is destroyed. FindImportSlot walks from the
 * DOS and NT headers to the import directory. It matches the library name case-insensitively and
 * the function name exactly, skips imports by ordinal, and returns the slot or nullptr. A null
 * slot makes the constructor and destructor do nothing.
 */
#include "ImportHook.h"

#include <cstring>

namespace {

template <class T> T* At(BYTE* image, DWORD offset) {
    return reinterpret_cast<T*>(image + offset);
}

// The import address slot of `function` from `library` in the executable's import table.
ImportHook::Address* FindImportSlot(const char* library, const char* function) {
    auto* image = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = At<const IMAGE_NT_HEADERS>(image, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = At<const IMAGE_IMPORT_DESCRIPTOR>(image, imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (_stricmp(At<const char>(image, entry->Name), library) != 0) {
            continue;
        }
        // The name thunks and the address slots are parallel arrays, walked together.
        auto* name = At<const IMAGE_THUNK_DATA>(image, entry->OriginalFirstThunk);
        auto* slot = At<IMAGE_THUNK_DATA>(image, entry->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                At<const IMAGE_IMPORT_BY_NAME>(image, static_cast<DWORD>(name->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return reinterpret_cast<ImportHook::Address*>(&slot->u1.Function);
            }
        }
    }
    return nullptr;
}

} // namespace

ImportHook::ImportHook(const char* library, const char* function, Address replacement)
    : m_slot(FindImportSlot(library, function)) {
    if (m_slot != nullptr) {
        // Kept before the write so the destructor can put it back.
        m_original = *m_slot;
        Write(replacement);
    }
}

ImportHook::~ImportHook() {
    if (m_slot != nullptr) {
        Write(m_original);
    }
}

void ImportHook::Write(Address address) {
    DWORD protection = 0;
    // The slot's page is made writable for the store; its previous protection is restored
    // afterwards.
    VirtualProtect(m_slot, sizeof *m_slot, PAGE_READWRITE, &protection);
    *m_slot = address;
    VirtualProtect(m_slot, sizeof *m_slot, protection, &protection);
}
