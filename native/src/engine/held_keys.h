#pragma once

// An ordered list of held keys, oldest first, with each key in it at most once. Used for the
// mono key stack and the arpeggiator's held notes. Its storage is fixed inside the object, so
// the audio thread never allocates whatever keys a host sends.

#include <array>
#include <cstddef>

namespace korvane {

struct HeldKey {
    int key;
    double velocity;  // 0..1
};

class HeldKeys {
public:
    // Room for every key a MIDI data byte can name, twice the 128 keys of a keyboard. A host
    // that holds more distinct keys than this at once makes the list forget its oldest entry.
    static constexpr std::size_t kCapacity = 256;

    // Moves the key to the end with this velocity (appends it if it was not held).
    void append(int key, double velocity) {
        remove(key);
        if (count_ == kCapacity) eraseAt(0);
        entries_[count_++] = {key, velocity};
    }

    void remove(int key) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count_; ++i)
            if (entries_[i].key != key) entries_[kept++] = entries_[i];
        count_ = kept;
    }

    void clear() { count_ = 0; }

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const HeldKey& operator[](std::size_t i) const { return entries_[i]; }
    const HeldKey& back() const { return entries_[count_ - 1]; }
    const HeldKey* begin() const { return entries_.data(); }
    const HeldKey* end() const { return entries_.data() + count_; }

private:
    void eraseAt(std::size_t index) {
        for (std::size_t i = index + 1; i < count_; ++i) entries_[i - 1] = entries_[i];
        --count_;
    }

    std::array<HeldKey, kCapacity> entries_{};
    std::size_t count_ = 0;
};

}  // namespace korvane
