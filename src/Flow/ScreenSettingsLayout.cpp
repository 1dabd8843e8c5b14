// The label and button layout helpers of ScreenSettings.

#include "Flow/ScreenSettings.h"

#include "Containers/SharedPtr.h"
#include "Data/GameSettings.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>

namespace Tovik {

using Quendal::BitmapFont;
using Quendal::Logger;
using Quendal::SharedPtr;
using Quendal::Texture;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

namespace {

const char* const kScreenSettingsLayoutTag = "SVK";
const char* const kTextureFolder = "/Tovik/Textures/";

// The font the wrap measures with, or null (logged) when it cannot serve: the
// scale divides by its line height.
BitmapFont* wrapFont(const char* caller) {
    BitmapFont* font = Quendal::FontManager::getInstancePtr()->getFont("normal");
    // The negated comparison also turns away a NaN line height, which a plain "<= 0" test would
    // let through to the division in wrapInBox.
    if (font == nullptr || !(font->getLineHeight() > 0.0f)) {
        Logger::printf(kScreenSettingsLayoutTag, Logger::SEV_ERROR,
                       "%s: no font \"normal\" with a line height, text left as it is\n", caller);
        return nullptr;
    }
    return font;
}

// Wider screens read larger text: 1 up to 320 points, then growing with the
// width to 2 at 768 points and beyond.
float widthFactor() {
    // A width of 544 points gives v = 224 / 448 = 0.5 and so a factor of 1.5. Below 320 points v
    // is negative, and the test in the return keeps the factor at 1 instead of shrinking the text.
    const float v = (Quendal::ScreenCoord::sScreenSize.X - 320.0f) / 448.0f;
    return v > 0.0f ? 1.0f + std::min(1.0f, v) : 1.0f;
}

// Needs a font that has passed wrapFont, since nothing here checks the pointer or the line height
// again.
std::string wrapInBox(BitmapFont* font, const std::string& text, float scale, const Vector2& box) {
    // Dividing by the line height makes the size independent of the font: with a desired height of
    // 20 and a font line height of 40, scale 1 becomes 0.5. On a screen 544 points wide the factor
    // of 1.5 then raises that to 0.75.
    const float textScale = scale * GameSettings::desiredTextLineHeight / font->getLineHeight();
    float fitted = 0.0f;  // the wrap's own scale is not used: the widget fits the text itself
    return font->wrapStringInSize(fitted, text, textScale * widthFactor(), box);
}

// The texture of a name from a table or a layout, or an empty pointer (logged)
// for a name that would reach outside the textures folder.
SharedPtr<Texture> textureNamed(const std::string& name) {
    // The check has to come before the folder is put in front, because it judges the bare name as
    // a relative path.
    if (!Quendal::StringHelper::isSafeRelativePath(name)) {
        Logger::printf(kScreenSettingsLayoutTag, Logger::SEV_ERROR, "ScreenSettings: refused texture name \"%s\"\n",
                       name.c_str());
        return SharedPtr<Texture>();
    }
    return Quendal::TextureManager::getManager()->getTexture(kTextureFolder + name);
}

// With localize the text serves as the key handed to TextManager; without it the text is shown as
// given.
std::string shownText(const std::string& text, bool localize) {
    return localize ? Quendal::TextManager::getString(text) : text;
}

}  // namespace

void ScreenSettings::wrapTextInLabel(Widget_Label* label, float scale) {
    // Fetched before the label is checked, so an unusable font is logged even when the label is
    // null.
    BitmapFont* font = wrapFont("wrapTextInLabel");
    if (label == nullptr || font == nullptr) return;
    const Vector2 size = label->mBaseSize * label->getWorldScale();
    const Vector2 box(size.X - (label->mPaddingL + label->mPaddingR), size.Y - (label->mPaddingT + label->mPaddingB));
    label->setText(wrapInBox(font, label->getText(), scale, box));
}

void ScreenSettings::wrapTextInButton(Widget_PushButton* button, float scale) {
    BitmapFont* font = wrapFont("wrapTextInButton");
    if (button == nullptr || font == nullptr) return;
    const Vector2 size = button->mBaseSize * button->getWorldScale();
    const Vector2 box(size.X - button->mPaddingH, size.Y - button->mPaddingV);
    // The caption is written straight into its field, so _resizeFont must follow to fit the text
    // scale to the newly broken lines.
    button->mCaption = wrapInBox(font, button->mCaption, scale, box);
    button->_resizeFont();
}

void ScreenSettings::fitTextOnOneOrTwoLines(Widget_Label* label) {
    if (label == nullptr || label->mFont == nullptr || label->getText().empty()) return;
    const float lineHeight = label->mFont->getLineHeight();
    if (!(lineHeight > 0.0f)) return;
    const Vector2 size = label->getSize();
    const Vector2 inner(size.X - (label->mPaddingL + label->mPaddingR), size.Y - (label->mPaddingT + label->mPaddingB));
    // The scale the label has already fitted for its present text; it is both the value to beat
    // and the one that decides at the end whether the break stays.
    const float oneLine = label->mTextScale;
    // The scale at which two lines exactly fill the inner height: 60 units with a line height of
    // 20 give 60 / 40 = 1.5.
    const float twoLines = inner.Y / (2.0f * lineHeight);
    // Two lines can be drawn no larger than twoLines, so a text already at that scale gains
    // nothing from a break. A box whose paddings use up its width has no room to wrap in.
    if (oneLine >= twoLines || !(inner.X > 0.0f)) return;
    // The wrap breaks within the width the label will fill, so the label
    // does not shrink the lines again to fit them.
    const std::string text = label->getText();
    float fitted = 0.0f;
    label->setText(label->mFont->wrapStringInSize(
        fitted, text, twoLines, Vector2(Widget_Label::TEXT_WIDTH_SHARE * inner.X, inner.Y)));
    // setText fits the text again, so mTextScale now belongs to the broken text. With 0.9 before,
    // a result of 1.2 keeps the break and 0.8 brings the old text back, which also fits the scale
    // anew. An equal scale keeps the break.
    if (label->mTextScale < oneLine) label->setText(text);
}

void ScreenSettings::setTextToSmallestScale(Quendal::WidgetManager* widgets, int firstId, int lastId,
                                            int widgetType) {
    if (widgets == nullptr) return;
    const bool labels = widgetType == Quendal::WT_LABEL || widgetType == -1;
    const bool buttons = widgetType == Quendal::WT_PUSH_BUTTON || widgetType == -1;
    // Here and in offered, -1 means "no scale yet"; a real scale of 0 still counts, as the test
    // below accepts it.
    float smallest = -1.0f;
    for (int id = firstId; id <= lastId; ++id) {
        Widget* widget = widgets->getWidget(id);
        if (widget == nullptr) continue;
        float offered = -1.0f;
        if (labels && widget->mWidgetType == Quendal::WT_LABEL) {
            auto* label = static_cast<Widget_Label*>(widget);
            if (!label->getText().empty()) offered = label->mTextScale;
        } else if (buttons && widget->mWidgetType == Quendal::WT_PUSH_BUTTON) {
            auto* button = static_cast<Widget_PushButton*>(widget);
            if (!button->mCaption.empty()) offered = button->mTextScale;
        }
        if (offered >= 0.0f && (smallest == -1.0f || smallest > offered)) smallest = offered;
    }
    // Also the way out for a range with firstId above lastId, where the loop never ran.
    if (smallest == -1.0f) return;
    // A second pass is needed because the minimum is known only once the whole range has been
    // read: scales of 0.8 and 0.5 beside an empty label end as 0.5 on all three.
    for (int id = firstId; id <= lastId; ++id) {
        Widget* widget = widgets->getWidget(id);
        if (widget == nullptr) continue;
        if (labels && widget->mWidgetType == Quendal::WT_LABEL) {
            auto* label = static_cast<Widget_Label*>(widget);
            // The scales are set directly and not through setText, which would fit the label to
            // its own text again and undo the shared size. _setTextTopLeft comes last so that it
            // works with the new scale.
            label->mBaseTextScale = smallest;
            label->mTextScale = smallest;
            label->_setTextTopLeft();
        } else if (buttons && widget->mWidgetType == Quendal::WT_PUSH_BUTTON) {
            static_cast<Widget_PushButton*>(widget)->mTextScale = smallest;
        }
    }
}

Widget_Label* ScreenSettings::copyAndFormatLabel(Widget_Label* templ, int newId, int index, const Vector2& step,
                                                 const std::string& text, const std::string& texture,
                                                 bool skipIfNoText, bool skipIfNoTexture, bool localize) {
    if (templ == nullptr) return nullptr;
    // Decided before anything is allocated, so a skipped entry leaves no copy behind to be freed.
    if ((skipIfNoText && text.empty()) || (skipIfNoTexture && texture.empty())) return nullptr;
    auto* label = new Widget_Label(*templ);
    // The id is stored as the widget's name in decimal digits, 12 becoming "12".
    label->setName(std::to_string(newId));
    // The offset is relative to the template's place: index 0 stays on it, and index 3 with a step
    // of (0, 40) lands 120 units along Y.
    label->applyPositionOffset(step * static_cast<float>(index));
    // An empty name leaves the copy's background alone, whereas a refused name replaces it with an
    // empty pointer.
    if (!texture.empty()) label->setBGTexture(textureNamed(texture));
    if (!text.empty()) label->setText(shownText(text, localize));
    return label;
}

Widget_PushButton* ScreenSettings::copyAndFormatButton(Widget_PushButton* templ, int newId, int index,
                                                       const Vector2& step, std::string text, std::string texture,
                                                       std::string highlightTexture, bool skipIfNoText,
                                                       bool localize) {
    if (templ == nullptr) return nullptr;
    if (skipIfNoText && text.empty()) return nullptr;
    auto* button = new Widget_PushButton(*templ);
    button->setName(std::to_string(newId));
    button->applyPositionOffset(step * static_cast<float>(index));
    if (!texture.empty()) {
        button->mNormalTexture = textureNamed(texture);
        // Run after each texture change, so that the tile is applied with the texture just set;
        // the highlight below does the same on its own because either name may be empty.
        button->_applyTile();
    }
    if (!highlightTexture.empty()) {
        button->mHilightTexture = textureNamed(highlightTexture);
        button->_applyTile();
    }
    if (!text.empty()) {
        // Set before _resizeFont, which fits the scale to the caption it finds, so the order
        // matters as in wrapTextInButton.
        button->mCaption = shownText(text, localize);
        button->_resizeFont();
    }
    return button;
}

}  // namespace Tovik
