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
