// ISDList / ISDNode: an owning ring list of nodes (the group members of the
// foreign drawing model). The list holds its tail; the tail's next node is
// the head. A node is unlinked when its next link is null; a linked node
// removes itself from its list when destroyed.
#pragma once

class ISDList;

class ISDNode
{
public:
    ISDNode() = default;
    ISDNode(const ISDNode&) = delete;
    ISDNode& operator=(const ISDNode&) = delete;
    virtual ~ISDNode();

    bool IsLinked() const { return next_ != nullptr; }
    ISDList* Owner() const { return owner_; }

private:
    friend class ISDList;
    friend class ISDListIterator;
    ISDNode* next_ = nullptr;
    ISDNode* previous_ = nullptr;
    ISDList* owner_ = nullptr;
};

class ISDList
{
public:
    ISDList() = default;
    ISDList(const ISDList&) = delete;
    ISDList& operator=(const ISDList&) = delete;
    ~ISDList() { Clear(); }

    // The list takes the node over; a node linked elsewhere is moved here.
    void Append(ISDNode* node);
    void Prepend(ISDNode* node);
    // Unlinks the node; the caller owns it afterwards.
    void Remove(ISDNode* node);
    // Deletes every node from the head to the tail.
    void Clear();
    int Count() const { return count_; }
    bool IsEmpty() const { return tail_ == nullptr; }
    ISDNode* Head() const { return tail_ ? tail_->next_ : nullptr; }
    ISDNode* Tail() const { return tail_; }

private:
    void Link(ISDNode* node);
    ISDNode* tail_ = nullptr;
    int count_ = 0;
};

// Gives the head on the first call, then each following node, then null.
class ISDListIterator
{
public:
    explicit ISDListIterator(const ISDList& list) : list_(&list) {}
    ISDNode* Next();

private:
    const ISDList* list_;
    ISDNode* current_ = nullptr;
    bool done_ = false;
};
