#pragma once
// The file list of the layout printing and the album: the paths added
// between beginAlbumUpdate and endAlbumUpdate, in order, and the list's
// scroll offset.

#include "GGeometry.h"
#include "GString.h"

class TFileListView {
public:
    void beginAlbumUpdate() { ++m_updating; }
    void addFile(const GString& path) { m_files.push_back(path); }
    void endAlbumUpdate()
    {
        if (m_updating > 0)
            --m_updating;
    }
    bool isUpdating() const { return m_updating > 0; }
    void scrollBy(int dx, int dy) { m_scroll = GPoint(m_scroll.x + dx, m_scroll.y + dy); }

    const GStringVector& files() const { return m_files; }
    GPoint scrollOffset() const { return m_scroll; }

private:
    GStringVector m_files;
    GPoint m_scroll;
    int m_updating = 0;
};
