// Every control that Tab reaches has a name that a screen reader speaks, as
// the system's accessibility layer reports it: a button's text, an edit's
// label (the caption created just before it).

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <memory>
#include <string>

#include "tests/win32ui/form_fixture.h"

namespace zephrant::testing {
namespace {

// Lets unique_ptr own a COM reference, giving it up with Release instead of delete.
struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};

// CoUninitialize must match each successful CoInitializeEx. That includes S_FALSE, for a thread
// already initialised, but not a failure such as a different threading mode.
class ComScope {
  public:
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialised_) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool initialised_;
};

// A failed call and a missing name both give an empty text, which the test reports as a control
// without a name.
std::wstring AccessibleName(HWND control) {
    IAccessible* raw = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          IID_IAccessible, reinterpret_cast<void**>(&raw)))) {
        return L"";
    }
    // Takes over the reference, so every return below releases it.
    const std::unique_ptr<IAccessible, ComRelease> accessible(raw);
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    // An object without a name may answer S_FALSE, which FAILED does not catch, so the pointer is
    // checked too.
    if (FAILED(accessible->get_accName(self, &name)) || name == nullptr) {
        return L"";
    }
    std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

// A text of only spaces, tabs and colons counts as no name, and so does an empty one.
bool Blank(const std::wstring& text) {
    return text.find_first_not_of(L" \t:") == std::wstring::npos;
}

class Accessibility : public FormTest {};

TEST_F(Accessibility, EveryTabStopHasAName) {
    const ComScope com;
    CreateForm();
    ShowForm();
    const HWND window = Form().Handle();
    const HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    ASSERT_NE(first, nullptr);
    int stops = 0;
    HWND at = first;
    // GetNextDlgTabItem wraps round, so the walk ends on coming back to the first control. The
    // limit of 100 stops a walk that never does.
    do {
        const std::wstring name = AccessibleName(at);
        EXPECT_FALSE(Blank(name)) << "control " << GetDlgCtrlID(at) << " has no name";
        at = GetNextDlgTabItem(window, at, FALSE);
        ++stops;
    } while (at != first && at != nullptr && stops < 100);
    // Catches a control that drops out of the tab order, which the loop alone would miss; adding
    // or removing a tab stop changes this number.
    EXPECT_EQ(stops, 12);

    EXPECT_NE(AccessibleName(Form().IntervalField().Edit()).find(L"Interval (seconds)"),
              std::wstring::npos);
    EXPECT_NE(AccessibleName(Control(win32::kIdTarget)).find(L"Run this file"), std::wstring::npos);
    EXPECT_EQ(AccessibleName(Control(win32::kIdBrowse)), L"Browse");
}

}  // namespace
}  // namespace zephrant::testing
