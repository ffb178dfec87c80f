// A singly linked list that owns its entries.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace fopa {

// The entries live in blocks that are reserved once and never grow, so an entry never moves and every `next`
// pointer stays valid until the list is cleared or destroyed; clearing or destroying it frees them all at
// once. Blocks grow geometrically to a cap: a short list costs little, a long one a few thousand entries at
// most beyond its need, and no allocation header per entry.
//
// Readers walk it from the head, which converts to `Entry*` (`for (const fic* f = list; f; f = f->next)`).
// The list keeps its tail and its count itself, so that the many entries of an inventory need no fields
// that only a head would use; an entry type that has `last` and `count` (the planned actions) still gets
// them kept in its head. Move-only: a copy would alias the entries, and a moved-from list is empty.
// shared() hands out a second list over the same entries (one tree scanned for both sides): the entries
// live as long as either list, and a list that grows while shared first takes a copy of its own.
template <typename Entry>
class EntryList {
public:
    EntryList() = default;
    EntryList(EntryList&& other) noexcept
        : head_(std::exchange(other.head_, nullptr)),
          last_(std::exchange(other.last_, nullptr)),
          count_(std::exchange(other.count_, 0)),
          blocks_(std::exchange(other.blocks_, {})),
          prepended_(std::exchange(other.prepended_, false)) {}
    EntryList& operator=(EntryList&& other) noexcept {
        if (this != &other) {
            head_ = std::exchange(other.head_, nullptr);
            last_ = std::exchange(other.last_, nullptr);
            count_ = std::exchange(other.count_, 0);
            blocks_ = std::exchange(other.blocks_, {});
            prepended_ = std::exchange(other.prepended_, false);
        }
        return *this;
    }
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;
    ~EntryList() = default;

    // The head, nullptr while empty.
    operator Entry*() const { return head_; }
    Entry* operator->() const { return head_; }
    Entry* head() const { return head_; }
    Entry* tail() const { return last_; }
    std::int32_t size() const { return count_; }

    // Another list over these very entries, which stay alive until both lists are cleared or destroyed.
    EntryList shared() const {
        EntryList other;
        other.head_ = head_;
        other.last_ = last_;
        other.count_ = count_;
        other.blocks_ = blocks_;
        other.prepended_ = prepended_;
        return other;
    }

    // A new default entry linked at the tail, in constant time.
    Entry& append() {
        ownEntries();
        Entry& entry = allocate();
        if (head_)
            last_->next = &entry;
        else
            head_ = &entry;
        last_ = &entry;
        ++count_;
        keepInHead();
        return entry;
    }

    // A new default entry linked in front; it becomes the head.
    Entry& prepend() {
        ownEntries();
        prepended_ = true;
        Entry& entry = allocate();
        entry.next = head_;
        head_ = &entry;
        if (!last_) last_ = &entry;
        ++count_;
        keepInHead();
        return entry;
    }

    void clear() { *this = EntryList(); }

    // The entry `ordinal` places from the head, in constant time, for a list only ever appended to (an
    // inventory): its blocks then hold the entries in the list's order, and their sizes tell which block.
    Entry& at(std::size_t ordinal) const {
        assert(!prepended_ && ordinal < static_cast<std::size_t>(count_));
        std::size_t block = 0;
        std::size_t first = 0;
        if (ordinal < kGrowing) {
            block = static_cast<std::size_t>(std::bit_width(ordinal / kFirstBlock + 1)) - 1;
            first = kFirstBlock * ((std::size_t{1} << block) - 1);
        } else {
            block = kGrowingBlocks + (ordinal - kGrowing) / kLargestBlock;
            first = kGrowing + (block - kGrowingBlocks) * kLargestBlock;
        }
        return (*blocks_)[block][ordinal - first];
    }

private:
    static constexpr std::size_t kFirstBlock = 16;
    static constexpr std::size_t kLargestBlock = 4096;
    // The blocks that double, 16 to 2048 entries, and the entries they hold together; every later block
    // holds kLargestBlock.
    static constexpr std::size_t kGrowingBlocks = 8;
    static constexpr std::size_t kGrowing = kFirstBlock * ((std::size_t{1} << kGrowingBlocks) - 1);
    static constexpr std::size_t blockSize(std::size_t block) {
        return block < kGrowingBlocks ? kFirstBlock << block : kLargestBlock;
    }

    using Blocks = std::vector<std::vector<Entry>>;  // each filled up to its size, never beyond

    Entry& allocate() {
        if (!blocks_) blocks_ = std::make_shared<Blocks>();
        Blocks& blocks = *blocks_;
        if (blocks.empty() || blocks.back().size() == blockSize(blocks.size() - 1))
            blocks.emplace_back().reserve(blockSize(blocks.size()));
        return blocks.back().emplace_back();
    }

    // Linking a new entry into entries another list shares would change that list too: this one takes a
    // copy of them first, in their order.
    void ownEntries() {
        if (!blocks_ || blocks_.use_count() == 1) return;
        const Entry* from = head_;
        head_ = last_ = nullptr;
        blocks_.reset();
        for (; from; from = from->next) {
            Entry& entry = allocate();
            entry = *from;
            entry.next = nullptr;
            if (head_)
                last_->next = &entry;
            else
                head_ = &entry;
            last_ = &entry;
        }
        prepended_ = false;
        if (head_) keepInHead();
    }

    static constexpr bool kHeadKnowsList = requires(Entry e) {
        e.last;
        e.count;
    };
    void keepInHead() {
        if constexpr (kHeadKnowsList) {
            head_->last = last_;
            head_->count = count_;
        }
    }

    Entry* head_ = nullptr;
    Entry* last_ = nullptr;
    std::int32_t count_ = 0;
    std::shared_ptr<Blocks> blocks_;  // none until the first entry
    bool prepended_ = false;          // list order is no longer the blocks' order
};

}  // namespace fopa
