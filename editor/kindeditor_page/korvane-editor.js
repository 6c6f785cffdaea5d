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
    // Local picture addresses come back as they were written (korvaneKeepAddresses).
    editor.beforeGetHtml(korvaneKeepAddresses);
    var replaceHtml = editor.html;
    editor.html = function (html) {
        if (html === undefined) {
            return replaceHtml.call(this);
        }
        return replaceHtml.call(this, korvaneKeepAddresses(String(html)));
    };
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


// KindEditor folds every "//" of a src or href address that does not follow a colon into "/"
// whenever it formats an article (each read and each replace), so "file:///home/a/配图/x.png" came
// back as "file://home/a/配图/x.png", its first folder taken for a host. Before KindEditor formats,
// each run of slashes in these addresses is widened just enough for its folding to give the address
// back as written. Tags and attributes are found as KindEditor finds them.
var korvaneTagPattern = /(\s*)<(\/)?([\w\-:]+)((?:\s+|(?:\s+[\w\-:]+)|(?:\s+[\w\-:]+=[^\s"'<>]+)|(?:\s+[\w\-:"]+="[^"]*")|(?:\s+[\w\-:"]+='[^']*'))*)(\/)?>(\s*)/g;
var korvaneAttributePattern = /\s+(?:([\w\-:]+)|(?:([\w\-:]+)=([^\s"'<>]+))|(?:([\w\-:"]+)="([^"]*)")|(?:([\w\-:"]+)='([^']*)'))(?=(?:\s|\/|>)+)/g;

// How many slashes of a run of `count` KindEditor leaves: after a colon or at the start the run
// folds in threes from its first slash, after any other character that character starts the first fold.
function korvaneFoldedRun(count, afterColonOrStart) {
    if (afterColonOrStart) {
        return count - Math.floor(count / 3);
    }
    return count < 2 ? count : count - 1 - Math.floor((count - 2) / 3);
}

function korvaneWidenAddress(address) {
    if (address.substr(0, 5) === 'data:' || address.indexOf('//') < 0) {
        return address;
    }
    return address.replace(/\/+/g, function (run, at) {
        var afterColonOrStart = at === 0 || address.charAt(at - 1) === ':';
        var count = run.length;
        while (korvaneFoldedRun(count, afterColonOrStart) < run.length) {
            count++;
        }
        return new Array(count + 1).join('/');
    });
}

function korvaneKeepAddresses(html) {
    if (html.indexOf('//') < 0) {
        return html;
    }
    return html.replace(korvaneTagPattern, function (tag) {
        var out = '', done = 0, match;
        korvaneAttributePattern.lastIndex = 0;
        while ((match = korvaneAttributePattern.exec(tag))) {
            var name = (match[1] || match[2] || match[4] || match[6]).toLowerCase();
            if (name !== 'src' && name !== 'href') {
                continue;
            }
            var value = (match[2] ? match[3] : (match[4] ? match[5] : match[7])) || '';
            var end = match.index + match[0].length - (match[2] ? 0 : 1);
            out += tag.substring(done, end - value.length) + korvaneWidenAddress(value);
            done = end;
        }
        return out + tag.substring(done);
    });
}
