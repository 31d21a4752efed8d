// What the answer dialog and the category name dialog check and store, without windows.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillet {
class DataStore;
}

namespace quillet::kb {

// A category name in lower case for the duplicate check (letters of the Latin alphabets).
std::wstring lowerName(const std::wstring& name);

// Lower-cased name -> CateId: the lookup a caller keeps beside its category list.
using CategoryNames = std::map<std::wstring, int>;

// The category name dialog's OK.
struct NameCheck {
    bool accepted = false;
    std::wstring name;    // the name to store, when accepted
    const wchar_t* error; // the message when refused (error icon)
};
NameCheck checkCategoryName(const std::wstring& typed, const std::wstring& original,
                            const CategoryNames& names);

// The answer dialog: its category list, the checks of OK and the values it hands back.
class FaqItemForm {
public:
    struct Category {
        int id;
        std::wstring name;
    };

    // Reads the categories (in CateId order) and selects the one with `cateId`, else the first.
    void Load(DataStore* store, int cateId);
    const std::vector<Category>& Categories() const { return categories_; }
    const CategoryNames& Names() const { return names_; }
    int Selected() const { return selected_; }
    void Select(int index) { selected_ = index; }

    // Stores a new category and selects it; false when the store refused it.
    bool AddCategory(DataStore* store, const std::wstring& name);

    // OK: nullptr when the values are accepted (they are then in the fields below), else
    // the message to show (error icon).
    const wchar_t* Accept(const std::wstring& question, const std::wstring& answer,
                          const std::wstring& categoryText, bool oneClick);

    std::wstring question;
    std::wstring answer;
    int cateId = 0;
    int importantType = 0;

private:
    std::vector<Category> categories_;
    CategoryNames names_;
    int selected_ = -1;
};

// Stores a new answer as the panel does after the dialog's OK; its id, or -1.
int storeNewAnswer(DataStore* store, const FaqItemForm& form);

} // namespace quillet::kb
