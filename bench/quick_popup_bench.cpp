// The popup's side of a keystroke: its list refilled with every result and the rows in view
// laid out and fetched, for result lists of 10 to 100,000 answers.
#include "kb_ui/quick_search.h"

#include <benchmark/benchmark.h>

namespace quillet {
namespace {

// Gives each row a short title and a longer answer, as a database fetch would.
class TextLoader final : public widgets::FaqRowLoader {
public:
    void Load(int id, std::wstring& title, std::wstring& content) const override {
        title = L"发货时间" + std::to_wstring(id);
        content = L"亲，今天下单明天就发货哦，请耐心等待，有问题随时联系客服。";
    }
};

// Draws nothing: what is measured is the list's own work.
class NullPainter final : public widgets::ListPainter {
public:
    bool hasSkin() const override { return true; }
    void fill(const widgets::ListRect&, std::uint32_t) override {}
    void drawSkin(skin::ElementId, const widgets::ListRect&) override {}
    void drawSkinSection(skin::ElementId, const widgets::ListRect&,
                         const widgets::ListRect&) override {}
    std::optional<std::pair<int, int>> skinImageSize(skin::ElementId) override {
        return std::make_pair(8, 30);
    }
    std::optional<std::uint32_t> skinColour(skin::ElementId, int) override { return 0; }
    void drawText(const std::wstring&, const widgets::ListRect&, widgets::ListFont, std::uint32_t,
                  widgets::ListText) override {}
    void dottedLine(int, int, int, int, std::uint32_t) override {}
};

void BM_PopupRefill(benchmark::State& state) {
    std::vector<int> ids(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = static_cast<int>(i) + 1;
    }
    const auto loader = std::make_shared<TextLoader>();
    widgets::MetaListModel list;
    list.SetSkinPart(51, 5, true, true);
    list.SetRowMetrics(0, kb::kQuickRowHeight);
    list.SetClientSize(290, 90);
    NullPainter painter;
    for (auto _ : state) {
        kb::showQuickRows(list, ids, L"fh", loader);
        list.Paint(painter);
        benchmark::DoNotOptimize(list.ItemCount());
    }
    state.counters["results"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_PopupRefill)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillet
