#pragma once

namespace platform {

class ToolPicker;

// What a tool picker tells the objects that observe it. Both run on the main thread.
class ToolPickerObserver {
public:
    virtual ~ToolPickerObserver() = default;
    // The user chose another colour or width.
    virtual void toolPickerSelectedToolDidChange(ToolPicker& /*picker*/) {}
    // The palette appeared or went.
    virtual void toolPickerVisibilityDidChange(ToolPicker& /*picker*/) {}
};

}  // namespace platform
