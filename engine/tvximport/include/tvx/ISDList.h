// ISDList / ISDNode: an owning ring list of nodes (the group members of the
// foreign drawing model). The list holds its tail; the tail's next node is
// the head. A node is unlinked when its next link is null; a linked node
// removes itself from its list when destroyed.
#pragma once

class ISDList;

class ISDNode {
public:
    ISDNode() = default;
    ISDNode(const ISDNode&) = delete;
    ISDNode& operator=(const ISDNode&) = delete;
    virtual ~ISDNode();

    bool IsLinked() const { return m_next != nullptr; }
    ISDList* Owner() const { return m_owner; }

private:
    friend class ISDList;
    friend class ISDListIterator;
    ISDNode* m_next = nullptr;
    ISDNode* m_previous = nullptr;
    ISDList* m_owner = nullptr;
};

class ISDList {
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
    int Count() const { return m_count; }
    bool IsEmpty() const { return m_tail == nullptr; }
    ISDNode* Head() const { return m_tail ? m_tail->m_next : nullptr; }
    ISDNode* Tail() const { return m_tail; }

private:
    void Link(ISDNode* node);
    ISDNode* m_tail = nullptr;
    int m_count = 0;
};

// Gives the head on the first call, then each following node, then null.
class ISDListIterator {
public:
    explicit ISDListIterator(const ISDList& list) : m_list(&list) {}
    ISDNode* Next();

private:
    const ISDList* m_list;
    ISDNode* m_current = nullptr;
    bool m_done = false;
};
