#pragma once

#include "document/MarkdownCodec.h"
#include "document/SermonMetadata.h"
#include "document/UnreadableFrontMatter.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrion {

class SermonDocument;

// A sermon's file text as it stood when taken, made into bytes later on whichever thread asks
// first (the writer's, so that a long sermon's text costs the keyboard nothing). Taking it
// copies no text: the outline is kept flat, each node's text shared with the tree, folds
// already as the user set them. Once taken it is never changed; safe on any thread.
class FileTextSnapshot {
public:
    // The document as it stands, and beside it the words still being typed into some of its
    // nodes (the tree itself holds them only once committed), or the whole text with them
    // already made.
    static std::shared_ptr<const FileTextSnapshot> take(const SermonDocument& document,
        const MarkdownCodec::ReplacedTexts& typed = {}, const std::optional<QByteArray>& typedContents = {});
    // Bytes already made.
    static std::shared_ptr<const FileTextSnapshot> ofContents(const QByteArray& contents);

    struct Node {
        QUuid id;
        QString text;
        qint64 depth = 0;
        // The node's children follow it, each with its own subtree, before its next sibling.
        size_t childCount = 0;
        bool isCollapsed = false;
        bool isQuote = false;
    };

    FileTextSnapshot() = default;
    FileTextSnapshot(const FileTextSnapshot&) = delete;
    FileTextSnapshot& operator=(const FileTextSnapshot&) = delete;

    // The file as the document holds it, the words being typed left out.
    QByteArray contents() const;
    // All the window holds: the words being typed written in.
    QByteArray wholeContents() const;
    bool hasTyping() const { return m_hasTyping; }
    // Whether the words being typed leave the file as the document holds it.
    bool isWhole() const;

private:
    struct TypedText {
        size_t node = 0;
        QString text;
    };

    QByteArray make(bool withTyping) const;

    // Preorder, the root first.
    std::vector<Node> m_nodes;
    SermonMetadata m_metadata;
    std::optional<UnreadableFrontMatter> m_unreadableFrontMatter;
    std::vector<TypedText> m_typed;
    bool m_hasTyping = false;

    mutable std::mutex m_mutex;
    mutable std::optional<QByteArray> m_contents;
    mutable std::optional<QByteArray> m_wholeContents;
};

} // namespace kestrion
