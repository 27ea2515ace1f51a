#pragma once

namespace Velto {

// Something that samples a texture (the shader runtime's texture
// environments): while linked into the texture's user list it is told the
// texture's mip bias and UV scale whenever they change.
class TextureUser {
public:
    virtual void SetTextureMipBias(float mipBias) = 0;
    virtual void SetTextureUVScale(float x, float y) = 0;

protected:
    ~TextureUser() = default;
};

// A node of a texture's user list, held by the user. Unlinks itself when it is
// destroyed; a texture that goes first empties its list. Main thread only.
class TextureUserLink {
public:
    // A link for this user; not in any list yet.
    explicit TextureUserLink(TextureUser& user)
        : m_User(&user)
    {
    }
    ~TextureUserLink() { Unlink(); }
    TextureUserLink(const TextureUserLink&) = delete;
    TextureUserLink& operator=(const TextureUserLink&) = delete;

    bool IsLinked() const { return m_Next != nullptr; }
    // Leaves its list; nothing when it is in none.
    void Unlink();

private:
    friend class TextureUserList;

    TextureUserLink() = default;   // a list head

    TextureUser* m_User = nullptr;
    TextureUserLink* m_Previous = nullptr;
    TextureUserLink* m_Next = nullptr;
};

// The users of one texture, in the order they were linked.
class TextureUserList {
public:
    TextureUserList();
    ~TextureUserList() { Clear(); }
    TextureUserList(const TextureUserList&) = delete;
    TextureUserList& operator=(const TextureUserList&) = delete;

    // Appends the link, taking it out of the list it was in first.
    void Add(TextureUserLink& link);
    // Unlinks every link.
    void Clear();
    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }

    template <class Function> void ForEachUser(Function function) const
    {
        for (TextureUserLink* link = m_Head.m_Next; link != &m_Head; link = link->m_Next)
            function(*link->m_User);
    }

private:
    TextureUserLink m_Head;
};

} // namespace Velto
