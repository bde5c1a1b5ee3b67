/*
 * An intrusive circular list that stores only its tail; the head is the tail's m_next. A non-null
 * m_next marks a node as linked, and a linked node unlinks itself when destroyed. Remove only
 * detaches a node, while Clear deletes the nodes.
 */
#include "tvx/ISDList.h"

ISDNode::~ISDNode() {
    if (m_next != nullptr && m_owner != nullptr) m_owner->Remove(this);
}

// Inserts between tail and head without moving m_tail. With A, B and tail B, linking C gives B, C,
// A: C is the new head unless Append then makes it the tail.
void ISDList::Link(ISDNode* node) {
    if (node->m_next != nullptr && node->m_owner != nullptr) node->m_owner->Remove(node);
    node->m_owner = this;
    if (m_tail == nullptr) {
        node->m_next = node;
        node->m_previous = node;
        m_tail = node;
    } else {
        ISDNode* head = m_tail->m_next;
        node->m_next = head;
        node->m_previous = m_tail;
        head->m_previous = node;
        m_tail->m_next = node;
    }
    ++m_count;
}

void ISDList::Append(ISDNode* node) {
    if (node == nullptr) return;
    Link(node);
    m_tail = node;
}

void ISDList::Prepend(ISDNode* node) {
    if (node == nullptr) return;
    Link(node);
}

void ISDList::Remove(ISDNode* node) {
    if (node == nullptr || node->m_next == nullptr || node->m_owner != this) return;
    if (node->m_next == node) {
        m_tail = nullptr;
    } else {
        node->m_previous->m_next = node->m_next;
        node->m_next->m_previous = node->m_previous;
        if (node == m_tail) m_tail = node->m_previous;
    }
    node->m_next = nullptr;
    node->m_previous = nullptr;
    node->m_owner = nullptr;
    --m_count;
}

void ISDList::Clear() {
    if (m_tail == nullptr) return;
    ISDNode* node = m_tail->m_next;
    m_tail->m_next = nullptr; // ends the walk at the tail
    m_tail = nullptr;
    m_count = 0;
    while (node != nullptr) {
        ISDNode* next = node->m_next;
        // Cleared first so that the node does not unlink itself.
        node->m_next = nullptr;
        node->m_previous = nullptr;
        node->m_owner = nullptr;
        delete node;
        node = next;
    }
}

// The node returned last must stay linked until the next call, because the walk goes on from its
// m_next.
ISDNode* ISDListIterator::Next() {
    if (m_done) return nullptr;
    ISDNode* tail = m_list->Tail();
    if (tail == nullptr || m_current == tail) {
        m_done = true;
        return nullptr;
    }
    m_current = m_current == nullptr ? tail->m_next : m_current->m_next;
    return m_current;
}
