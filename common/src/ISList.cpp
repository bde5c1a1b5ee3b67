/*
 * Implements a list of untyped pointers as a ring of singly linked nodes. Only the tail is stored
 * and its next node is the head, so both ends are reached without a walk; a null tail means an
 * empty list. The list owns its nodes but not the data they point to. ISListIter walks the same
 * ring and uses the tail to recognise the end.
 */
#include "common/ISList.h"

#include <cstdlib>
#include <vector>

ISList::ISList(const ISList& other) {
    Assign(other);
}

ISList::ISList(ISList&& other) noexcept : m_tail(other.m_tail) {
    other.m_tail = nullptr;
}

ISList& ISList::operator=(const ISList& other) {
    Assign(other);
    return *this;
}

ISList& ISList::operator=(ISList&& other) noexcept {
    // Without this check a self-move would delete the nodes it is about to take over.
    if (this != &other) {
        RemoveAll();
        m_tail = other.m_tail;
        other.m_tail = nullptr;
    }
    return *this;
}

ISList::~ISList() {
    RemoveAll();
}

// Prepend puts the new node between tail and head; moving the tail one step on turns that new head
// into the last element.
void ISList::Append(void* data) {
    Prepend(data);
    m_tail = m_tail->next;
}

void ISList::Prepend(void* data) {
    Node* node = new Node{nullptr, data};
    if (m_tail == nullptr) {
        node->next = node;
        m_tail = node;
    } else {
        node->next = m_tail->next;
        m_tail->next = node;
    }
}

// Expects a list already in order. The comparison gets the data pointers themselves, unlike the
// one passed to Sort.
void ISList::InsertSorted(void* data, InsertCompare compare) {
    if (m_tail == nullptr) {
        Append(data);
        return;
    }
    // New data goes in front of the first element it does not sort after,
    // so it precedes existing equal elements.
    Node* previous = m_tail;
    Node* node = m_tail->next;
    for (;;) {
        if (compare(data, node->data) <= 0) {
            previous->next = new Node{node, data};
            return;
        }
        if (node == m_tail) break;
        previous = node;
        node = node->next;
    }
    Append(data);
}

void* ISList::PopFront() {
    if (m_tail == nullptr) return nullptr;
    Node* head = m_tail->next;
    void* data = head->data;
    if (head == m_tail)
        m_tail = nullptr;
    else
        m_tail->next = head->next;
    delete head;
    return data;
}

// Removes all nodes with this data and returns their number.
int ISList::Remove(void* data) {
    if (m_tail == nullptr) return 0;
    int removed = 0;
    Node* previous = m_tail;
    Node* node = m_tail->next;
    bool last = false;
    while (!last) {
        // Noted before any deletion, because removing nodes can move m_tail.
        last = node == m_tail;
        Node* next = node->next;
        if (node->data == data) {
            ++removed;
            // Also reached after earlier removals: with A, A the first node is unlinked, then the
            // second is its own predecessor.
            if (node == previous) {
                // The only node left.
                m_tail = nullptr;
                delete node;
                break;
            }
            previous->next = next;
            if (node == m_tail) m_tail = previous;
            delete node;
        } else {
            previous = node;
        }
        node = next;
    }
    return removed;
}

void ISList::RemoveAll() {
    if (m_tail == nullptr) return;
    Node* node = m_tail->next;
    // Opening the ring gives the walk below a null to stop at.
    m_tail->next = nullptr;
    m_tail = nullptr;
    while (node != nullptr) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

int ISList::Count() const {
    if (m_tail == nullptr) return 0;
    int count = 0;
    const Node* node = m_tail;
    do {
        ++count;
        node = node->next;
    } while (node != m_tail);
    return count;
}

void ISList::Sort(SortCompare compare) {
    if (m_tail == nullptr || m_tail->next == m_tail) return;
    std::vector<void*> data;
    Node* node = m_tail->next;
    do {
        data.push_back(node->data);
        node = node->next;
    } while (node != m_tail->next);
    // The comparison receives addresses of the void* elements, so it must dereference once. Equal
    // elements may change their order.
    std::qsort(data.data(), data.size(), sizeof(void*), compare);
    // The nodes stay where they are; only their data is rewritten.
    for (void* item : data) {
        node->data = item;
        node = node->next;
    }
}

void ISList::Assign(const ISList& other) {
    // Assigning a list to itself must not reach RemoveAll, which would empty the source.
    if (this == &other) return;
    RemoveAll();
    if (other.m_tail == nullptr) return;
    const Node* node = other.m_tail->next;
    do {
        Append(node->data);
        node = node->next;
    } while (node != other.m_tail->next);
}

// Returns null at the end and then starts over with the next call. Stored null data looks like the
// end. The current node must not be deleted between calls.
void* ISListIter::Next() {
    const ISList::Node* tail = m_list->m_tail;
    if (tail == nullptr) {
        m_current = nullptr;
        return nullptr;
    }
    if (m_current == nullptr) {
        m_current = tail->next;
        return m_current->data;
    }
    if (m_current == tail) {
        m_current = nullptr;
        return nullptr;
    }
    m_current = m_current->next;
    return m_current->data;
}
