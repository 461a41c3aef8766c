// The stored defaults of the main window: the viewer options (saved at every close, loaded
// at every start), and the Logo and Watermark groups (saved and loaded by their buttons,
// loaded at every start). All under one key of the current user, every value a string.
#include <functional>
#include <initializer_list>
#include <vector>

#include "app/main_window_win.h"
#include "customise/font_choice_win.h"
#include "format/font_text.h"
#include "customise/splash_rules.h"
#include "settings/registry_key_win.h"
#include "settings/stored_values.h"

namespace {

using folio::RegistryKey;

// The viewer options and the watermark group take a value only when it is there as text:
// a missing value, or one some other program stored as a number or bytes, leaves its
// control as it is.
void readText(const RegistryKey& key, const char* name, const std::function<void(const std::string&)>& apply) {
    RegistryKey::Value value = key.read(name);
    if (value.found == RegistryKey::Found::Text) apply(value.text);
}

void select(int index, const std::vector<forms::RadioButton*>& buttons) {
    if (index < 0 || index >= static_cast<int>(buttons.size())) return;
    buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

int selected(std::initializer_list<const forms::RadioButton*> buttons) {
    int index = 0;
    for (const forms::RadioButton* button : buttons) {
        if (button->checked()) return index;
        ++index;
    }
    return 0;  // none selected reads as the first
}

// A seconds box of the Logo page: the up-down takes the number (within its range) and the
// box shows the number itself.
void showSeconds(forms::Edit& edit, forms::UpDown& upDown, int seconds) {
    upDown.setPosition(seconds);
    edit.setText(std::to_string(seconds));
}

}  // namespace

// ---------------------------------------------------------------- viewer options

void TForm1::SaveViewerOptions() {
    RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    // Each write stands on its own: a refused one neither stops the others nor the close.
    key.write("appplusfilename", folio::flagText(CheckBox19.checked()));
    key.write("appmouseclick", folio::flagText(CheckBox29.checked()));
    key.write("appfullscreen", folio::flagText(CheckBox26.checked()));
    key.write("appcaptions", Edit23.text());
    key.write("appallowweb", folio::flagText(CheckBox3.checked()));
    key.write("appwebsite", Edit24.text());
}

void TForm1::LoadViewerOptions() {
    RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    readText(key, "appplusfilename", [this](const std::string& t) { CheckBox19.setChecked(folio::ticksOnOne(t)); });
    readText(key, "appmouseclick", [this](const std::string& t) { CheckBox29.setChecked(folio::ticksOnOne(t)); });
    readText(key, "appfullscreen", [this](const std::string& t) { CheckBox26.setChecked(folio::ticksOnOne(t)); });
    readText(key, "appallowweb", [this](const std::string& t) { CheckBox3.setChecked(folio::ticksOnOne(t)); });
    readText(key, "appcaptions", [this](const std::string& t) { Edit23.setText(t); });
    readText(key, "appwebsite", [this](const std::string& t) { Edit24.setText(t); });
}

// ---------------------------------------------------------------- logo group

void TForm1::SaveLogoDefaults() {
    RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    key.write("changeicon", folio::flagText(CheckBox8.checked()));
    key.write("iconfilename", Edit6.text());
    key.write("showfirstimage", folio::flagText(CheckBox6.checked()));
    key.write("firstimage", Edit3.text());
    key.write("firsttrans1", folio::flagText(CheckBox4.checked()));
    key.write("firsttrans2", folio::flagText(CheckBox5.checked()));
    key.write("firstclick", folio::closeModeText(!RadioButton1.checked()));
    key.write("firstsec", Edit5.text());
    key.write("showsecondimage", folio::flagText(CheckBox7.checked()));
    key.write("secondimage", Edit7.text());
    key.write("secondtrans1", folio::flagText(CheckBox9.checked()));
    key.write("secondtrans2", folio::flagText(CheckBox10.checked()));
    key.write("secondclick", folio::closeModeText(!RadioButton3.checked()));
    key.write("secondsec", Edit8.text());
}

void TForm1::LoadLogoDefaults() {
    RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    // Every value is read, there or not: a missing one reads as an empty text. A value that
    // is there but not text is overwritten with a text that reads back sensibly, its control
    // is set as that repair says (or left alone), and the load goes on.
    struct LogoValue {
        const char* name;
        std::function<void(const std::string&)> apply;
        const char* repairText;
        std::function<void()> repairControl;  // empty: the control stays as it is
    };
    const LogoValue values[] = {
        {"changeicon", [this](const std::string& t) { CheckBox8.setChecked(folio::ticksOnOne(t)); }, "0",
         [this] { CheckBox8.setChecked(false); }},
        {"iconfilename", [this](const std::string& t) { Edit6.setText(t); }, "", nullptr},
        {"showfirstimage", [this](const std::string& t) { CheckBox6.setChecked(folio::ticksOnOne(t)); }, "0",
         [this] { CheckBox6.setChecked(false); }},
        {"firstimage", [this](const std::string& t) { Edit3.setText(t.empty() ? folio::kImagePlaceholder : t); }, "",
         [this] { Edit3.setText(folio::kImagePlaceholder); }},
        {"firsttrans1", [this](const std::string& t) { CheckBox4.setChecked(folio::ticksUnlessZero(t)); }, "1",
         [this] { CheckBox4.setChecked(true); }},
        {"firsttrans2", [this](const std::string& t) { CheckBox5.setChecked(folio::ticksUnlessZero(t)); }, "1",
         [this] { CheckBox5.setChecked(true); }},
        {"firstclick",
         [this](const std::string& t) { (folio::waitsForClick(t) ? RadioButton2 : RadioButton1).setChecked(true); },
         "0", nullptr},
        {"firstsec",
         [this](const std::string& t) {
             showSeconds(Edit5, UpDown1, folio::storedNumber(t, folio::kSplashSecondsFallback));
         },
         "3", nullptr},
        {"showsecondimage", [this](const std::string& t) { CheckBox7.setChecked(folio::ticksOnOne(t)); }, "0",
         [this] { CheckBox7.setChecked(false); }},
        {"secondimage", [this](const std::string& t) { Edit7.setText(t); }, folio::kImagePlaceholder, nullptr},
        {"secondtrans1", [this](const std::string& t) { CheckBox9.setChecked(folio::ticksUnlessZero(t)); }, "1",
         [this] { CheckBox9.setChecked(true); }},
        {"secondtrans2", [this](const std::string& t) { CheckBox10.setChecked(folio::ticksUnlessZero(t)); }, "1",
         nullptr},
        // The repair stores "wait for a click"; the buttons show what is now stored, so that
        // this load and the next one agree.
        {"secondclick",
         [this](const std::string& t) { (folio::waitsForClick(t) ? RadioButton4 : RadioButton3).setChecked(true); },
         "1", [this] { RadioButton4.setChecked(true); }},
        {"secondsec",
         [this](const std::string& t) {
             showSeconds(Edit8, UpDown2, folio::storedNumber(t, folio::kSplashSecondsFallback));
         },
         "3", nullptr},
    };
    for (const LogoValue& v : values) {
        RegistryKey::Value value = key.read(v.name);
        switch (value.found) {
        case RegistryKey::Found::Text: v.apply(value.text); break;
        case RegistryKey::Found::Missing: v.apply(""); break;
        case RegistryKey::Found::NotText:
            key.write(v.name, v.repairText);
            if (v.repairControl) v.repairControl();
            break;
        }
    }
}

// ---------------------------------------------------------------- watermark group

void TForm1::SaveWatermarkDefaults() {
    RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    key.write("watertype", std::to_string(selected({&RadioButton16, &RadioButton14, &RadioButton15})));
    key.write("watertext", Edit32.text());
    key.write("waterleft1", Edit33.text());
    key.write("watertop1", Edit34.text());
    key.write("watereverysecond", Edit35.text());
    key.write("wateredissecond", Edit36.text());
    key.write("waterstringposition", std::to_string(selected({&RadioButton21, &RadioButton22, &RadioButton23})));
    key.write("waterstringtrans", folio::flagOneTwoText(CheckBox28.checked()));
    key.write("waterimagefile", Edit37.text());
    key.write("waterleft2", Edit38.text());
    key.write("watertop2", Edit39.text());
    key.write("waterweb", Edit31.text());
    key.write("waterstringhr", std::to_string(ComboBox1.itemIndex()));
    key.write("waterstringver", std::to_string(ComboBox2.itemIndex()));
    key.write("waterfont", folio::FontToText(folio::fontSpec(Edit32.textFont())));
    key.write("watercolor", folio::ColorToText(Edit32.color()));
    key.write("waterhasdis", folio::flagOneTwoText(CheckBox37.checked()));
    // The two timing boxes once more, under the names that are read last.
    key.write("waterappear", Edit35.text());
    key.write("waterdisappear", Edit36.text());
}

void TForm1::LoadWatermarkDefaults() {
    RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    using folio::storedNumber;
    auto choice = [](std::vector<forms::RadioButton*> buttons) {
        return [buttons](const std::string& t) {
            if (auto index = folio::storedChoice(t)) select(*index, buttons);
        };
    };
    readText(key, "watertype", choice({&RadioButton16, &RadioButton14, &RadioButton15}));
    readText(key, "watertext", [this](const std::string& t) { Edit32.setText(t); });
    readText(key, "waterleft1", [this](const std::string& t) { UpDown10.setPosition(storedNumber(t, 0)); });
    readText(key, "watertop1", [this](const std::string& t) { UpDown11.setPosition(storedNumber(t, 0)); });
    readText(key, "waterimagefile", [this](const std::string& t) { Edit37.setText(t); });
    readText(key, "waterstringtrans", [this](const std::string& t) { CheckBox28.setChecked(folio::ticksOnOne(t)); });
    readText(key, "waterleft2", [this](const std::string& t) { UpDown14.setPosition(storedNumber(t, 0)); });
    readText(key, "watertop2", [this](const std::string& t) { UpDown15.setPosition(storedNumber(t, 0)); });
    readText(key, "waterweb", [this](const std::string& t) { Edit31.setText(t); });
    readText(key, "waterfont", [this](const std::string& t) {
        // A line that breaks off part way still keeps the fields read before the break.
        folio::FontSpec font = folio::fontSpec(Edit32.textFont());
        try {
            folio::TextToFont(t, font);
        } catch (const std::exception&) {
        }
        Edit32.setTextFont(folio::fontChoice(font));
    });
    readText(key, "watercolor", [this](const std::string& t) {
        try {
            Edit32.setColor(folio::TextToColor(t));
        } catch (const std::exception&) {
        }
    });
    readText(key, "watereverysecond", [this](const std::string& t) {
        Edit35.setText(std::to_string(storedNumber(t, folio::kEverySecondsFallback)));
    });
    readText(key, "wateredissecond", [this](const std::string& t) {
        Edit36.setText(std::to_string(storedNumber(t, folio::kHideAfterSecondsFallback)));
    });
    readText(key, "waterstringposition", choice({&RadioButton21, &RadioButton22, &RadioButton23}));
    // Applied as stored, without a range check.
    readText(key, "waterstringhr", [this](const std::string& t) { ComboBox1.setItemIndex(storedNumber(t, 0)); });
    readText(key, "waterstringver", [this](const std::string& t) { ComboBox2.setItemIndex(storedNumber(t, 0)); });
    readText(key, "waterhasdis", [this](const std::string& t) { CheckBox37.setChecked(folio::ticksOnOne(t)); });
    readText(key, "waterappear", [this](const std::string& t) {
        Edit35.setText(std::to_string(storedNumber(t, folio::kEverySecondsFallback)));
    });
    readText(key, "waterdisappear", [this](const std::string& t) {
        Edit36.setText(std::to_string(storedNumber(t, folio::kDisappearFallback)));
    });
}
