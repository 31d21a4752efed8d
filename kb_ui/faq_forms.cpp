// The answer and category name dialogs' checks and statements.
#include "kb_ui/faq_forms.h"

#include "platform/text.h"
#include "store/data_store.h"

namespace quillet::kb {

// Lowercases ASCII capitals, 0xC0–0xDE except 0xD7, 0xFF21–0xFF3A, 0x391–0x3A9 except 0x3A2, and
// 0x410–0x42F, each by adding 0x20. Every other character stays as it is.
std::wstring lowerName(const std::wstring& name) {
    std::wstring out = name;
    for (wchar_t& c : out) {
        if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
            (c >= 0xFF21 && c <= 0xFF3A)) {
            c = static_cast<wchar_t>(c + 0x20);
        } else if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) {
            c = static_cast<wchar_t>(c + 0x20); // Greek
        } else if (c >= 0x410 && c <= 0x42F) {
            c = static_cast<wchar_t>(c + 0x20); // Cyrillic
        }
    }
    return out;
}

// The name is trimmed first. An unchanged name is accepted as typed. Otherwise a case-folded match
// with any existing name is refused, so "Shipping" is refused when "shipping" exists. An accepted
// new name is returned lowercased.
NameCheck checkCategoryName(const std::wstring& typed, const std::wstring& original,
                            const CategoryNames& names) {
    const std::wstring name = trimBlanks(typed);
    if (name.empty()) {
        return {false, {}, L"请输入分类名称"};
    }
    if (name == original) {
        return {true, name, nullptr};
    }
    const std::wstring lower = lowerName(name);
    if (names.count(lower) != 0) {
        return {false, {}, L"该分类名称已经存在,请输入其他分类名称"};
    }
    return {true, lower, nullptr};
}

void FaqItemForm::Load(DataStore* store, int wantedCateId) {
    // Resets first, so a null store or connection leaves no categories and no selection.
    categories_.clear();
    names_.clear();
    selected_ = -1;
    SQLiteConn* conn = store ? store->connection() : nullptr;
    if (!conn) {
        return;
    }
    SqlQuery q = conn->runQuery(" select * from T_Corvel_Knowledge_Cate order by CateId");
    while (!q.atEnd()) {
        Category c{q.intField("CateId"), utf8ToWide(q.textField("Name"))};
        // names_ is keyed by the lowercased name; two names differing only in case keep the later
        // id.
        names_[lowerName(c.name)] = c.id;
        if (c.id == wantedCateId) {
            selected_ = static_cast<int>(categories_.size());
        }
        categories_.push_back(std::move(c));
        q.advance();
    }
    // When the wanted id is absent, the first category is selected.
    if (selected_ < 0 && !categories_.empty()) {
        selected_ = 0;
    }
}

bool FaqItemForm::AddCategory(DataStore* store, const std::wstring& name) {
    if (!store) {
        return false;
    }
    // A negative id means the store refused, and the form's lists stay as they were.
    const int id = store->addKnowledgeCategory(wideToUtf8(name), true);
    if (id < 0) {
        return false;
    }
    names_[lowerName(name)] = id;
    categories_.push_back({id, name});
    // The new category becomes the selection.
    selected_ = static_cast<int>(categories_.size()) - 1;
    return true;
}

const wchar_t* FaqItemForm::Accept(const std::wstring& typedQuestion,
                                   const std::wstring& typedAnswer,
                                   const std::wstring& categoryText, bool oneClick) {
    const std::wstring q = trimBlanks(typedQuestion);
    const std::wstring a = trimBlanks(typedAnswer);
    if (q.empty()) {
        return L"请输入问题";
    }
    if (a.empty()) {
        return L"请输入答案";
    }
    // Refused when the category text is blank or the selection does not index categories_.
    if (trimBlanks(categoryText).empty() || selected_ < 0 ||
        static_cast<std::size_t>(selected_) >= categories_.size()) {
        return L"请选择分类";
    }
    // The public fields are set only after every check has passed; otherwise the message is
    // returned and they stay untouched.
    question = q;
    answer = a;
    cateId = categories_[static_cast<std::size_t>(selected_)].id;
    importantType = oneClick ? 1 : 0;
    return nullptr;
}

// Returns -1 without a store; otherwise returns whatever addKnowledgeItemEx gives for the form's
// fields converted to UTF-8.
int storeNewAnswer(DataStore* store, const FaqItemForm& form) {
    if (!store) {
        return -1;
    }
    return store->addKnowledgeItemEx(wideToUtf8(form.question), wideToUtf8(form.answer),
                                     form.cateId, form.importantType);
}

} // namespace quillet::kb
