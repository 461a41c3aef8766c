#pragma once
// The options group of the Convert page: how the viewer window of every output behaves.
// Its settings are stored at every close of the main window and loaded at every start.
#include "format/build_settings.h"
#include "forms/forms.h"

class ViewerOptionsGroup {
public:
    ViewerOptionsGroup() = default;
    ViewerOptionsGroup(const ViewerOptionsGroup&) = delete;
    ViewerOptionsGroup& operator=(const ViewerOptionsGroup&) = delete;

    // Makes the controls inside the group box.
    void create(forms::GroupBox& group);

    forms::Label Label6;
    forms::Edit Edit23;
    forms::CheckBox CheckBox19;
    forms::CheckBox CheckBox26;
    forms::CheckBox CheckBox29;
    forms::CheckBox CheckBox3;
    forms::Edit Edit24;

    // The group's settings as its controls hold them now.
    void readViewerOptions(folio::ViewerOptions& options);

    // The stored group, in the current user's registry. Each opens the key, reads or writes
    // the values in a fixed order and closes it again; neither says anything when the key or
    // a value cannot be used.
    void SaveViewerOptions();
    void LoadViewerOptions();
};
