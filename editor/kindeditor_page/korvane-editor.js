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
