#include "ISList.h"

#include <cstdlib>
#include <vector>

ISList::ISList(const ISList& other)
{
    Assign(other);
}

ISList::ISList(ISList&& other) noexcept : tail_(other.tail_)
{
    other.tail_ = nullptr;
}

ISList& ISList::operator=(const ISList& other)
{
    Assign(other);
    return *this;
}

ISList& ISList::operator=(ISList&& other) noexcept
{
    if (this != &other) {
        RemoveAll();
        tail_ = other.tail_;
        other.tail_ = nullptr;
    }
    return *this;
}

ISList::~ISList()
{
    RemoveAll();
}

void ISList::Append(void* data)
{
    Prepend(data);
    tail_ = tail_->next;
}

void ISList::Prepend(void* data)
{
    Node* node = new Node{nullptr, data};
    if (tail_ == nullptr) {
        node->next = node;
        tail_ = node;
    } else {
        node->next = tail_->next;
        tail_->next = node;
    }
}

void ISList::InsertSorted(void* data, InsertCompare compare)
{
    if (tail_ == nullptr) {
        Append(data);
        return;
    }
    // New data goes in front of the first element it does not sort after,
    // so it precedes existing equal elements.
    Node* previous = tail_;
    Node* node = tail_->next;
    for (;;) {
        if (compare(data, node->data) <= 0) {
            previous->next = new Node{node, data};
            return;
        }
        if (node == tail_)
            break;
        previous = node;
        node = node->next;
    }
    Append(data);
}

void* ISList::PopFront()
{
    if (tail_ == nullptr)
        return nullptr;
    Node* head = tail_->next;
    void* data = head->data;
    if (head == tail_)
        tail_ = nullptr;
    else
        tail_->next = head->next;
    delete head;
    return data;
}

int ISList::Remove(void* data)
{
    if (tail_ == nullptr)
        return 0;
    int removed = 0;
    Node* previous = tail_;
    Node* node = tail_->next;
    bool last = false;
    while (!last) {
        last = node == tail_;
        Node* next = node->next;
        if (node->data == data) {
            ++removed;
            if (node == previous) {
                // The only node left.
                tail_ = nullptr;
                delete node;
                break;
            }
            previous->next = next;
            if (node == tail_)
                tail_ = previous;
            delete node;
        } else {
            previous = node;
        }
        node = next;
    }
    return removed;
}

void ISList::RemoveAll()
{
    if (tail_ == nullptr)
        return;
    Node* node = tail_->next;
    tail_->next = nullptr;
    tail_ = nullptr;
    while (node != nullptr) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

int ISList::Count() const
{
    if (tail_ == nullptr)
        return 0;
    int count = 0;
    const Node* node = tail_;
    do {
        ++count;
        node = node->next;
    } while (node != tail_);
    return count;
}

void ISList::Sort(SortCompare compare)
{
    if (tail_ == nullptr || tail_->next == tail_)
        return;
    std::vector<void*> data;
    Node* node = tail_->next;
    do {
        data.push_back(node->data);
        node = node->next;
    } while (node != tail_->next);
    std::qsort(data.data(), data.size(), sizeof(void*), compare);
    // The nodes stay where they are; only their data is rewritten.
    for (void* item : data) {
        node->data = item;
        node = node->next;
    }
}

void ISList::Assign(const ISList& other)
{
    if (this == &other)
        return;
    RemoveAll();
    if (other.tail_ == nullptr)
        return;
    const Node* node = other.tail_->next;
    do {
        Append(node->data);
        node = node->next;
    } while (node != other.tail_->next);
}

void* ISListIter::Next()
{
    const ISList::Node* tail = list_->tail_;
    if (tail == nullptr) {
        current_ = nullptr;
        return nullptr;
    }
    if (current_ == nullptr) {
        current_ = tail->next;
        return current_->data;
    }
    if (current_ == tail) {
        current_ = nullptr;
        return nullptr;
    }
    current_ = current_->next;
    return current_->data;
}
