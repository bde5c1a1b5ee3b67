// ISList: the base library's ring list of untyped pointers.
//
// The list is held by its tail node; the tail's next node is the head, so
// appending and prepending are both constant time. The list owns its nodes,
// never the data they point to: whoever fills a list frees the data.
#pragma once

class ISList {
public:
    // Comparison for InsertSorted: (new data, element data) -> integer.
    using InsertCompare = int (*)(void* newData, void* elementData);
    // Comparison for Sort, in the form of the C library's qsort: the
    // arguments point to the two data pointers being compared.
    using SortCompare = int (*)(const void* a, const void* b);

    ISList() = default;
    ISList(const ISList& other);
    ISList(ISList&& other) noexcept;
    ISList& operator=(const ISList& other);
    ISList& operator=(ISList&& other) noexcept;
    ~ISList();

    void Append(void* data);
    void Prepend(void* data);
    void InsertSorted(void* data, InsertCompare compare);
    void* PopFront();
    int Remove(void* data);
    void RemoveAll();
    int Count() const;
    bool IsEmpty() const { return m_tail == nullptr; }
    void Sort(SortCompare compare);
    // Frees this list's nodes, then appends every data pointer of the other
    // list in order. Safe when other is this list.
    void Assign(const ISList& other);

private:
    friend class ISListIter;
    struct Node {
        Node* next;
        void* data;
    };
    Node* m_tail = nullptr;
};

// Walks a list from head to tail. Next gives null after the tail and starts
// again at the head on the following call; a walked list must therefore not
// hold null data.
class ISListIter {
public:
    explicit ISListIter(const ISList& list) : m_list(&list) {}
    void* Next();

private:
    const ISList::Node* m_current = nullptr;
    const ISList* m_list;
};
