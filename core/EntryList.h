// A singly linked list that owns its entries.
#pragma once

#include <algorithm>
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
          blocks_(std::exchange(other.blocks_, {})) {}
    EntryList& operator=(EntryList&& other) noexcept {
        if (this != &other) {
            head_ = std::exchange(other.head_, nullptr);
            last_ = std::exchange(other.last_, nullptr);
            count_ = std::exchange(other.count_, 0);
            blocks_ = std::exchange(other.blocks_, {});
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
        Entry& entry = allocate();
        entry.next = head_;
        head_ = &entry;
        if (!last_) last_ = &entry;
        ++count_;
        keepInHead();
        return entry;
    }

    void clear() { *this = EntryList(); }

private:
    static constexpr std::size_t kFirstBlock = 16;
    static constexpr std::size_t kLargestBlock = 4096;

    using Blocks = std::vector<std::vector<Entry>>;  // each filled up to its capacity, never beyond

    Entry& allocate() {
        if (!blocks_) blocks_ = std::make_shared<Blocks>();
        Blocks& blocks = *blocks_;
        if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
            const std::size_t size =
                blocks.empty() ? kFirstBlock : std::min(blocks.back().capacity() * 2, kLargestBlock);
            blocks.emplace_back().reserve(size);
        }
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
};

}  // namespace fopa
