#pragma once
// A label whose text is an address: a click opens it with the shell. Only
// the hosted VCL label shows; the label's own picture stays empty.

#include "GcTextLink.h"
#include "VclStdCtrls.h"

class GcWebLink;

// The VCL label of a GcWebLink: blue "MS Sans Serif", the hand cursor.
class TWebLink : public TLabel {
    VCL_CLASS(TWebLink, TLabel)

public:
    explicit TWebLink(GcWebLink* link);
    ~TWebLink() override;

    GcWebLink* getLink() const { return m_link; }

private:
    void clickedLink(TObject* sender);

    GcWebLink* m_link;
};

class GcWebLink : public GcLabel {
public:
    explicit GcWebLink(GcContainer* owner);
    ~GcWebLink() override;

    // The address, and the caption of the VCL label.
    void setText(const GString& text) override;
    void resized() override;

    const GString& getLinkText() const { return m_linkText; }
    TWebLink* getWebLabel() const { return m_webLabel; }

private:
    GString m_linkText;
    TWebLink* m_webLabel;
};
