#pragma once

// A text that several holders keep at once without a copy each: the bytes a send writes to the
// pending list's file are the e-mail's body, the send journal's hash and the shared-folder
// guard's record of the file, and at tens of megabytes a copy costs more than the write. The
// text never changes once made; copying a SharedText copies a reference.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) // NOLINT: a text is taken as it stands
    {
        auto owned = std::make_shared<const std::string>(std::move(text));
        view_ = *owned;
        owner_ = std::move(owned);
    }
    SharedText(const char* text) : SharedText(std::string(text)) {} // NOLINT
    // Takes bytes read into a buffer of their own (a file read whole), without a copy.
    SharedText(std::unique_ptr<char[]> bytes, size_t size)
        : view_(bytes.get(), size), owner_(std::shared_ptr<const char[]>(std::move(bytes))) {}

    std::string_view view() const { return view_; }
    operator std::string_view() const { return view_; } // NOLINT: read wherever a view is
    const char* data() const { return view_.data(); }
    size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }

    friend bool operator==(const SharedText& a, std::string_view b) { return a.view_ == b; }

private:
    std::string_view view_;
    std::shared_ptr<const void> owner_;
};
