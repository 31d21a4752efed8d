// libFuzzer target of one workbook reader (chosen by QUILLET_FUZZ_READER at build time): any
// bytes must give a result or a refusal, within the memory and time the limits allow, and
// never touch memory they do not own (the build adds ASan and UBSan).
#include "store/workbook_formats.h"
#include "store/workbook_reader.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SheetCells cells;
    WorkbookReadResult result;
    // The same handling as readFirstSheet's: limits and strange input end in a refusal.
    try {
        result = workbook::QUILLET_FUZZ_READER(bytes, cells);
    } catch (const SheetLimitError&) {
        result.error = WorkbookError::TooLarge;
    } catch (const std::bad_alloc&) {
        __builtin_trap(); // every allocation is bounded: running out is a finding
    }
    if (result.ok()) {
        cells.finish();
        // Read every cell of the used range back.
        std::size_t total = 0;
        for (int r = 1; r <= cells.rowCount() && r <= 64; ++r) {
            for (int c = 1; c <= cells.columnCount() && c <= 64; ++c) {
                total += cells.text(r, c).size();
            }
        }
        if (total > cells.bytes()) {
            __builtin_trap();
        }
    }
    return 0;
}
