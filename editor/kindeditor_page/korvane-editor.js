// The workbench's article editor. The program drives it through the global `editor`.
var editor = null;

KindEditor.ready(function (K) {
    editor = K.create('#article', {
        width: '100%',
        height: window.innerHeight + 'px',
        langType: 'zh-CN',
        // Only the tags and attributes KindEditor knows survive, so no event handler reaches the page.
        filterMode: true,
        resizeType: 0,
        // The program waits for this line to know that the editor can be used.
        afterCreate: function () {
            console.info('korvane-editor-created');
        },
        // KindEditor's own font list names no family installed here and no generic one, so headings
        // fell back to a serif face; the sample article indents its paragraphs by two characters.
        cssData: 'body, td { font-family: "sans serif", tahoma, verdana, helvetica, "Noto Sans CJK SC", ' +
            'sans-serif; } .indent1 { text-indent: 2em; }',
        // Nothing is uploaded or browsed on disk.
        allowFileManager: false,
        allowImageUpload: false,
        allowFlashUpload: false,
        allowMediaUpload: false,
        allowFileUpload: false,
        items: [
            'undo', 'redo', '|', 'cut', 'copy', 'paste', 'plainpaste', 'wordpaste', '|',
            'justifyleft', 'justifycenter', 'justifyright', 'justifyfull', 'insertorderedlist',
            'insertunorderedlist', 'indent', 'outdent', 'subscript', 'superscript', 'clearhtml',
            'quickformat', 'selectall', '|', 'fullscreen', '/',
            'formatblock', 'fontname', 'fontsize', '|', 'forecolor', 'hilitecolor', 'bold', 'italic',
            'underline', 'strikethrough', 'lineheight', 'removeformat', '|', 'image', 'table', 'hr',
            'emoticons', 'pagebreak', 'anchor', 'link', 'unlink'
        ]
    });
    // The editor fills the browser window whatever its size.
    window.addEventListener('resize', function () {
        editor.resize('100%', window.innerHeight + 'px');
    });
});

// KindEditor indents every block by its depth when it gives the article back, so a deeply nested
// answer (the page nests up to 512 levels) would come back as megabytes of tabs, taking seconds.
// Such an article is given back without the indents; ordinary articles keep KindEditor's form.
var korvaneIndentDepthLimit = 64;

function korvaneDepthExceeds(root, limit) {
    var node = root.firstElementChild, depth = 1;
    while (node) {
        if (depth > limit) {
            return true;
        }
        if (node.firstElementChild) {
            node = node.firstElementChild;
            depth++;
            continue;
        }
        while (node && !node.nextElementSibling) {
            node = node.parentElement;
            depth--;
            if (node === root) {
                return false;
            }
        }
        node = node && node.nextElementSibling;
    }
    return false;
}

function korvaneArticleHtml() {
    if (!korvaneDepthExceeds(editor.edit.doc.body, korvaneIndentDepthLimit)) {
        return editor.html();
    }
    var wellFormat = editor.wellFormatMode;
    editor.wellFormatMode = false;
    try {
        return editor.html();
    } finally {
        editor.wellFormatMode = wellFormat;
    }
}

