// The element host's Windows side: painting with the skin scheme and GDI, repaints, commands.
#include "widgets/item_host_win.h"

#include "platform/win/handles_win.h"
#include "server/web_links.h"
#include "skin/skin_scheme_win.h"
#include "widgets/ui_fonts_win.h"

namespace quillet::widgets {
namespace {

RECT toRect(const ItemRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}
ItemRect fromRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Normal, and any other value, fall through to the normal font.
HFONT fontOf(ItemFont font) {
    switch (font) {
    case ItemFont::Bold:
        return guiBoldFont();
    case ItemFont::BoldUnderline:
        return guiBoldUnderlineFont();
    case ItemFont::Normal:
        break;
    }
    return normalFont();
}

// Draws with the current skin scheme, the host's image list and the program's fonts.
class GdiItemPainter final : public ItemPainter {
public:
    // The scheme is taken when the painter is made, once per Paint call.
    GdiItemPainter(HDC dc, HIMAGELIST images)
        : dc_(dc), images_(images), scheme_(skin::SkinScheme::current()) {}

    bool hasSkin() const override { return static_cast<bool>(scheme_); }

    void drawSkinStretched(skin::ElementId e, const ItemRect& dst) override {
        scheme_.drawStretched(dc_, e, toRect(dst));
    }
    void drawSkinSection(skin::ElementId e, const ItemRect& dst, const ItemRect& src) override {
        scheme_.drawSection(dc_, e, toRect(dst), toRect(src));
    }
    std::optional<ItemSize> skinImageSize(skin::ElementId e) override {
        const std::optional<SIZE> s = scheme_.imageSize(e);
        if (!s) {
            return std::nullopt;
        }
        return ItemSize{s->cx, s->cy};
    }
    std::optional<std::uint32_t> skinColour(skin::ElementId e, int property) override {
        return scheme_.colour(e, property);
    }
    bool drawImageListIcon(int index, int x, int y) override {
        // Without an image list nothing is drawn and the result is false.
        return images_ && ::ImageList_Draw(images_, index, dc_, x, y, ILD_TRANSPARENT);
    }
    void drawText(const std::wstring& text, const ItemRect& rc, ItemFont font, std::uint32_t colour,
                  TextPlacement placement) override {
        // The font selection ends with the scope; background mode and text colour are restored by
        // hand below.
        const win::SelectObjectScope select(dc_, fontOf(font));
        const int oldMode = ::SetBkMode(dc_, TRANSPARENT);
        // The painter's 0x00BBGGRR colour is a COLORREF as it stands.
        const COLORREF oldColour = ::SetTextColor(dc_, colour);
        RECT r = toRect(rc);
        // DT_NOPREFIX shows an ampersand as itself instead of an underlined mnemonic.
        UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        flags |= placement == TextPlacement::Centred ? DT_CENTER | DT_END_ELLIPSIS : DT_LEFT;
        ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, flags);
        ::SetTextColor(dc_, oldColour);
        ::SetBkMode(dc_, oldMode);
    }

private:
    HDC dc_;
    HIMAGELIST images_;
    skin::SkinScheme scheme_;
};

// Measured in a screen device context with the bold font that CItemText draws non-hot segments in;
// the result is in pixels.
int measureBold(const std::wstring& text) {
    const win::WindowDc screen(nullptr);
    const win::SelectObjectScope select(screen.get(), guiBoldFont());
    SIZE size{};
    ::GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

} // namespace

// Links open through openUrl until SetLinkOpener replaces it.
CItemHost::CItemHost() : opener_([](const std::wstring& url) { openUrl(url); }) {}

// Clear also destroys the image list the host owns.
CItemHost::~CItemHost() {
    Clear();
}

CItemButton* CItemHost::AddButton(int id, const std::wstring& caption, const RECT& layout,
                                  skin::ElementId icon, bool visible, bool plain, int iconIndex) {
    std::unique_ptr<CItemButton> button;
    if (plain) {
        button = std::make_unique<CItemButton>(id, caption, fromRect(layout), icon, iconIndex);
    } else {
        button =
            std::make_unique<CItemButtonTextIcon>(id, caption, fromRect(layout), icon, iconIndex);
    }
    // Hidden is set before Add, so the element never shows for a moment.
    button->setHidden(!visible);
    // Add returns the element just created, so the cast gives back the button made above.
    return static_cast<CItemButton*>(&model_.Add(std::move(button)));
}

CItemButtonBmp* CItemHost::AddBmpButton(int id, const RECT& layout, skin::ElementId triple) {
    return static_cast<CItemButtonBmp*>(
        &model_.Add(std::make_unique<CItemButtonBmp>(id, fromRect(layout), triple)));
}

CItemText* CItemHost::AddText(int id, const RECT& layout, std::vector<TextSegment> segments) {
    auto text = std::make_unique<CItemText>(id, fromRect(layout), std::move(segments));
    text->SetMeasure(measureBold);
    // The lambda reads opener_ at click time, so a later SetLinkOpener also applies to texts added
    // earlier.
    text->SetLinkOpener([this](const std::wstring& url) {
        if (opener_) {
            opener_(url);
        }
    });
    return static_cast<CItemText*>(&model_.Add(std::move(text)));
}

void CItemHost::Show(int id, bool visible) {
    apply(model_.Show(id, visible));
}

void CItemHost::Enable(int id, bool enabled) {
    apply(model_.Enable(id, enabled));
}

void CItemHost::Layout(int width, int height) {
    // No repaint is asked for here; the new layout shows with the next paint.
    model_.Layout(width, height);
}

void CItemHost::Paint(HDC dc) {
    GdiItemPainter painter(dc, images_);
    model_.Paint(painter);
}

void CItemHost::OnMouseMove(int x, int y) {
    // Leave tracking is only asked for while an element is hot, then the cursor is set when over a
    // segment.
    apply(model_.OnMouseMove(x, y));
    if (model_.hotId() != -1) {
        trackLeave();
    }
    handOver(x, y);
}

void CItemHost::OnLButtonDown(int x, int y) {
    // Capture is taken only when the press lands on an element.
    apply(model_.OnLButtonDown(x, y));
    // Keep the release even when it happens outside the window.
    if (owner_ && model_.hotId() != -1) {
        ::SetCapture(owner_);
    }
}

void CItemHost::OnLButtonUp(int x, int y) {
    // Capture is released before the update, whose command is posted and handled later.
    if (owner_ && ::GetCapture() == owner_) {
        ::ReleaseCapture();
    }
    apply(model_.OnLButtonUp(x, y));
}

void CItemHost::OnMouseLeave() {
    // TrackMouseEvent ends its tracking on WM_MOUSELEAVE, so the next hot element must ask again.
    tracking_ = false;
    apply(model_.OnMouseLeave());
}

bool CItemHost::OnSetCursor() {
    POINT p{};
    // The cursor position is turned into the owner's client coordinates; any failing call gives
    // false and the window keeps its default cursor.
    return owner_ && ::GetCursorPos(&p) && ::ScreenToClient(owner_, &p) && handOver(p.x, p.y);
}

void CItemHost::Clear() {
    model_.Clear();
    if (images_) {
        ::ImageList_Destroy(images_);
        images_ = nullptr;
    }
}

void CItemHost::SetImageList(HIMAGELIST images) {
    // Passing the list already held keeps it; only a different old list is destroyed.
    if (images_ && images_ != images) {
        ::ImageList_Destroy(images_);
    }
    images_ = images;
}

void CItemHost::SetLinkOpener(LinkOpener opener) {
    opener_ = std::move(opener);
}

void CItemHost::apply(const HostUpdate& update) {
    // Without an owner, repaints and commands are dropped.
    if (!owner_) {
        return;
    }
    for (const ItemRect& r : update.repaint) {
        const RECT rect = toRect(r);
        ::InvalidateRect(owner_, &rect, TRUE);
    }
    // Posting, not sending, lets the current mouse message finish before the command is handled.
    if (update.command) {
        ::PostMessageW(owner_, WM_COMMAND, MAKEWPARAM(*update.command, 0), 0);
    }
}

void CItemHost::trackLeave() {
    // The flag keeps each move from asking again while tracking is already on.
    if (tracking_ || !owner_) {
        return;
    }
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, owner_, 0};
    tracking_ = ::TrackMouseEvent(&track) != FALSE;
}

bool CItemHost::handOver(int x, int y) const {
    for (const auto& [id, item] : model_.items()) {
        // Only shown link-text elements set the hand; buttons keep the window's cursor.
        const auto* text = dynamic_cast<const CItemText*>(item.get());
        if (text && !text->hidden() && text->SegmentAt(x, y) >= 0) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return true;
        }
    }
    return false;
}

} // namespace quillet::widgets
