/*
 * Flattens a document's outline into preorder records that carry child counts, keeping each node's
 * latest typed words against its preorder index. Bytes are made later by rebuilding a tree from
 * those records, and cached. contents() and wholeContents() share one mutex, and wholeContents()
 * falls back to contents() when nothing is typed. A snapshot from ofContents has its bytes already
 * set and no typing, so make is never reached for it.
 */
#include "document/FileTextSnapshot.h"

#include "document/SermonDocument.h"
#include "document/SermonNode.h"

#include <QSet>

namespace kestrion {

std::shared_ptr<const FileTextSnapshot> FileTextSnapshot::take(const SermonDocument& document,
    const MarkdownCodec::ReplacedTexts& typed, const std::optional<QByteArray>& typedContents)
{
    auto snapshot = std::make_shared<FileTextSnapshot>();
    snapshot->m_wholeContents = typedContents;
    snapshot->m_metadata = document.metadata();
    snapshot->m_unreadableFrontMatter = document.unreadableFrontMatter();
    const QSet<QUuid> folded = document.passingUnfolds();
    std::vector<Node>& nodes = snapshot->m_nodes;
    // Preorder without recursion: children go on the stack last first.
    std::vector<const SermonNode*> stack { document.root().get() };
    while (!stack.empty()) {
        const SermonNode* node = stack.back();
        stack.pop_back();
        const std::vector<SermonNodePtr>& children = node->children();
        nodes.push_back({ node->id(), node->text(), node->depth(), children.size(),
            node->isCollapsed() || (!folded.isEmpty() && folded.contains(node->id())), node->isQuote() });
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back(child->get());
        // The latest words given for a node are the ones written.
        for (auto replaced = typed.rbegin(); replaced != typed.rend(); ++replaced) {
            if (replaced->node == node) {
                // The node was just pushed, so its preorder index is the last one, the same index
                // make walks as i.
                snapshot->m_typed.push_back({ nodes.size() - 1, replaced->text });
                break;
            }
        }
    }
    // Without any typing, wholeContents() simply returns contents().
    snapshot->m_hasTyping = typedContents || !snapshot->m_typed.empty();
    return snapshot;
}

std::shared_ptr<const FileTextSnapshot> FileTextSnapshot::ofContents(const QByteArray& contents)
{
    auto snapshot = std::make_shared<FileTextSnapshot>();
    snapshot->m_contents = contents;
    return snapshot;
}

QByteArray FileTextSnapshot::contents() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_contents)
        m_contents = make(false);
    return *m_contents;
}

QByteArray FileTextSnapshot::wholeContents() const
{
    // The check comes before locking because contents() takes the same non-recursive mutex, and
    // locking first would deadlock.
    if (!hasTyping())
        return contents();
    const std::lock_guard lock(m_mutex);
    if (!m_wholeContents)
        m_wholeContents = make(true);
    return *m_wholeContents;
}

bool FileTextSnapshot::isWhole() const
{
    return !hasTyping() || wholeContents() == contents();
}

QByteArray FileTextSnapshot::make(bool withTyping) const
{
    // The tree is built anew from the flat copy, and written by the one writer there is, so
    // that the bytes are the very ones the document itself would give.
    SermonNodePtr root;
    // Each node still taking children, with how many are still to come.
    std::vector<std::pair<SermonNode*, size_t>> open;
    MarkdownCodec::ReplacedTexts replaced;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& source = m_nodes[i];
        SermonNodePtr node = SermonNode::createWithID(source.id, source.text, source.depth);
        node->setCollapsed(source.isCollapsed);
        node->setQuote(source.isQuote);
        node->mutableChildren().reserve(source.childCount);
        if (withTyping) {
            for (const TypedText& typed : m_typed) {
                if (typed.node == i)
                    replaced.push_back({ node.get(), typed.text });
            }
        }
        SermonNode* added = node.get();
        if (open.empty()) {
            root = std::move(node);
        } else {
            open.back().first->mutableChildren().push_back(std::move(node));
            // For example, if the root has 2 children and its first child A has 1: the root opens
            // with 2. A is appended, leaving 1, and opens with 1. A's child is appended, A's count
            // falls to 0 and A is popped. The next child is then appended to the root, whose count
            // falls to 0.
            if (--open.back().second == 0)
                open.pop_back();
        }
        if (source.childCount > 0)
            open.push_back({ added, source.childCount });
    }
    return SermonDocument::fileContents(
        MarkdownCodec::serializeDocument(root, m_metadata, m_unreadableFrontMatter, replaced));
}

} // namespace kestrion
