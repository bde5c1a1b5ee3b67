#include "tvx/ISDList.h"

ISDNode::~ISDNode()
{
    if (next_ != nullptr && owner_ != nullptr)
        owner_->Remove(this);
}

void ISDList::Link(ISDNode* node)
{
    if (node->next_ != nullptr && node->owner_ != nullptr)
        node->owner_->Remove(node);
    node->owner_ = this;
    if (tail_ == nullptr) {
        node->next_ = node;
        node->previous_ = node;
        tail_ = node;
    } else {
        ISDNode* head = tail_->next_;
        node->next_ = head;
        node->previous_ = tail_;
        head->previous_ = node;
        tail_->next_ = node;
    }
    ++count_;
}

void ISDList::Append(ISDNode* node)
{
    if (node == nullptr)
        return;
    Link(node);
    tail_ = node;
}

void ISDList::Prepend(ISDNode* node)
{
    if (node == nullptr)
        return;
    Link(node);
}

void ISDList::Remove(ISDNode* node)
{
    if (node == nullptr || node->next_ == nullptr || node->owner_ != this)
        return;
    if (node->next_ == node) {
        tail_ = nullptr;
    } else {
        node->previous_->next_ = node->next_;
        node->next_->previous_ = node->previous_;
        if (node == tail_)
            tail_ = node->previous_;
    }
    node->next_ = nullptr;
    node->previous_ = nullptr;
    node->owner_ = nullptr;
    --count_;
}

void ISDList::Clear()
{
    if (tail_ == nullptr)
        return;
    ISDNode* node = tail_->next_;
    tail_->next_ = nullptr;  // ends the walk at the tail
    tail_ = nullptr;
    count_ = 0;
    while (node != nullptr) {
        ISDNode* next = node->next_;
        // Cleared first so that the node does not unlink itself.
        node->next_ = nullptr;
        node->previous_ = nullptr;
        node->owner_ = nullptr;
        delete node;
        node = next;
    }
}

ISDNode* ISDListIterator::Next()
{
    if (done_)
        return nullptr;
    ISDNode* tail = list_->Tail();
    if (tail == nullptr || current_ == tail) {
        done_ = true;
        return nullptr;
    }
    current_ = current_ == nullptr ? tail->next_ : current_->next_;
    return current_;
}
