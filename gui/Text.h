#pragma once

#include <string>

#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"
#include "foundation/UpdatedObject.h"
#include "gui/Color.h"

namespace gui {

class Bitmap;

// A rendered text: properties whose every change is reported once through onChange. The
// platform renders it into a bitmap on demand; controls measure it and draw that bitmap.
class Text : public UpdatedObject, public PropertyOwner {
public:
    Property<bool> bold{this, false};
    Property<Color> color{this, Color(0, 0, 0, 255)};
    Property<std::string> fontName{this, ""};
    Property<bool> italic{this, false};
    // How the text meets maxWidth: 0 not cut (its width is then the limit), 1 cut with an
    // ellipsis, 2 wrapped.
    Property<int> widthMode{this, 0};
    Property<int> maxWidth{this, 0}; // applies only above 0
    Property<int> size{this, 8};
    Property<std::string> text{this, ""};
    Property<bool> underline{this, false};

    NotifyEvent onChange;

    Text() = default;
    ~Text() override = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    virtual Bitmap* getBitmap() = 0; // owned by the text, up to date with the properties
    virtual int getHeight() = 0;
    virtual int getWidth() = 0;
    void propertyChange(const AbstractProperty*) override { notifyChange(); }

protected:
    void change() override { onChange(this); }
};

} // namespace gui
