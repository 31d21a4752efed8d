// The splash's progress strip without a window: a block that moves along and starts over.
#pragma once

namespace quillet::widgets {

class SliderModel {
public:
    static constexpr int kStartPosition = 50;
    static constexpr int kDefaultBlock = 50;
    static constexpr int kMinimumBlock = 10;

    int position() const { return position_; }
    int blockLength() const { return block_; }
    void setBlockLength(int length) { block_ = length < kMinimumBlock ? kMinimumBlock : length; }

    // Moves the block's leading edge by `step`; once it reaches the strip's width the block
    // starts again at 0.
    void advance(int step, int stripWidth);

    // The block's extent on a strip of that width: from position - block length to position,
    // clipped to the strip (empty when left == right).
    struct Span {
        int left = 0;
        int right = 0;
    };
    Span block(int stripWidth) const;

private:
    int position_ = kStartPosition;
    int block_ = kDefaultBlock;
};

} // namespace quillet::widgets
