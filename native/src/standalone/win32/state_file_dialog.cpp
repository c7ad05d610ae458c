/*
 * Runs the system's save or open dialog through COM and turns the chosen shell item into a UTF-8
 * path. Only the creation depends on `save`; the set-up and the reading of the result go through
 * the shared IFileDialog base. COM must be initialised on the calling thread, or the creation
 * fails and the caller gets the same empty answer as after a cancel.
 */
#include "standalone/win32/state_file_dialog.h"

#include <shobjidl.h>

#include "standalone/main_window_commands.h"
#include "win32/co_task_memory.h"
#include "win32/com_ptr.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::ComPtr;
using korvane::win32::CoTaskMemory;
using korvane::win32::toUtf16;
using korvane::win32::toUtf8;

std::optional<std::string> chooseStateFile(HWND owner, bool save) {
    ComPtr<IFileDialog> dialog;
    const HRESULT created =
        save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog, dialog.putVoid())
             : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.putVoid());
    if (FAILED(created) || !dialog) return std::nullopt;
    const std::wstring typeName = toUtf16(kStateFileTypeName);
    const std::wstring pattern = toUtf16(kStateFilePattern);
    const COMDLG_FILTERSPEC types[] = {{typeName.c_str(), pattern.c_str()}};
    dialog->SetFileTypes(1, types);
    dialog->SetDefaultExtension(toUtf16(kStateFileExtension).c_str());
    // Show blocks until the dialog closes and reports a cancel as a failed HRESULT.
    if (FAILED(dialog->Show(owner))) return std::nullopt;
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put())) || !item) return std::nullopt;
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return std::nullopt;
    const CoTaskMemory<wchar_t> owned(path);
    return toUtf8(path);
}

}  // namespace korvane::standalone::win32
