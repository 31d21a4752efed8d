// The progress strip's block: advancing, wrapping and clipping.
#include "widgets/slider_model.h"

#include <algorithm>

namespace quillet::widgets {

void SliderModel::advance(int step, int stripWidth) {
    position_ += step;
    if (position_ >= stripWidth) {
        position_ = 0;
    }
}

SliderModel::Span SliderModel::block(int stripWidth) const {
    const int right = std::min(position_, stripWidth);
    const int left = std::clamp(position_ - block_, 0, std::max(0, right));
    return {left, std::max(left, right)};
}

} // namespace quillet::widgets
