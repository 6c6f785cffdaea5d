// The workbench's article editor. The program drives it through the global `editor`.
var editor = null;

KindEditor.ready(function (K) {
    editor = K.create('#article', {
        width: '100%',
        height: window.innerHeight + 'px',
        langType: 'zh-CN',
        // Only the tags and attributes KindEditor knows survive, so no event handler reaches the page.
        filterMode: true,
        // An ordered list a picture split keeps its numbers (korvanePictureSpot).
        htmlTags: korvaneTagsWithListStart(K.options.htmlTags),
        resizeType: 0,
        // The program waits for this line to know that the editor can be used. KindEditor makes its
        // editing frame anew each time (going full screen and back too): it is watched from here.
        afterCreate: function () {
            korvaneWatchArticle(this);
            korvaneWatchCaret(this);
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
    korvaneDeferUndoSteps(editor);
    var replaceHtml = editor.html;
    editor.html = function (html) {
        if (html === undefined) {
            return replaceHtml.call(this);
        }
        korvaneTakeUndoStep();
        html = String(html);
        korvaneTelling.costMs = html.length * korvaneTelling.costMsPerUnit;
        return replaceHtml.call(this, korvaneKeepAddresses(html));
    };
    // The editor fills the browser window whatever its size.
    window.addEventListener('resize', function () {
        editor.resize('100%', window.innerHeight + 'px');
    });
    korvaneWatchReplacements(editor);
    // The page handed the keys with nothing of it focused (the program put them here as the view it
    // showed in place of another): they go to the article, not to the page's body. At once, before
    // the keys that follow the focus are handled.
    window.addEventListener('focus', function () {
        if (document.activeElement === document.body) korvaneFocusArticle();
    });
});

// KindEditor's tags and attributes, and the first number of an ordered list.
function korvaneTagsWithListStart(tags) {
    var copy = {};
    for (var key in tags) {
        if (tags.hasOwnProperty(key)) {
            copy[key] = tags[key];
        }
    }
    copy.ol = (tags['p,ol,ul,li,blockquote,h1,h2,h3,h4,h5,h6'] || []).concat(['start']);
    return copy;
}

// Where the keys go when the program hands them to the page. At the user's caret, if the user put
// it into the article since the program last replaced the whole article (a new article, a view
// switch); otherwise at the article's end, and what is typed there goes into a paragraph of its
// own, made when the first key that writes comes, so that it never lengthens a heading or a list.
var korvaneCaret = {placedByUser: true, ownParagraphDue: false};

function korvaneWatchReplacements(made) {
    var replace = made.html;
    made.html = function (html) {
        if (html !== undefined) {
            korvaneCaret.placedByUser = false;
            korvaneCaret.ownParagraphDue = false;
        }
        return replace.apply(this, arguments);
    };
}

function korvaneWatchCaret(made) {
    var doc = made.edit.doc;
    doc.addEventListener('mousedown', function () {
        korvaneCaret.placedByUser = true;
        korvaneCaret.ownParagraphDue = false;
    }, true);
    doc.addEventListener('keydown', korvaneKeyAfterFocus, true);
}

function korvaneFocusArticle() {
    if (!editor || !editor.isCreated) {
        return;
    }
    editor.focus();
    if (korvaneCaret.placedByUser || !editor.edit.designMode) {
        return;
    }
    editor.cmd.range.selectNodeContents(editor.edit.doc.body).collapse(false);
    editor.cmd.select(false);
    korvaneCaret.ownParagraphDue = true;
}

// A key pressed in the article: one that writes, the first after the keys came to the article's
// end, goes into a paragraph of its own there; any other (a move, a shortcut) leaves the caret where
// it is.
function korvaneKeyAfterFocus(e) {
    var caret = korvaneCaret;
    if (/^(Shift|Control|Alt|AltGraph|Meta|CapsLock|NumLock)$/.test(e.key)) {
        return;
    }
    caret.placedByUser = true;
    if (!caret.ownParagraphDue) {
        return;
    }
    caret.ownParagraphDue = false;
    var writes = e.key.length === 1 || e.key === 'Process' || e.key === 'Unidentified';
    if (!writes || e.ctrlKey || e.altKey || e.metaKey) {
        return;
    }
    var doc = editor.edit.doc, body = doc.body, last = body.lastChild;
    while (last && last.nodeType === 3 && !korvaneSeenCharacter.test(last.data)) {
        last = last.previousSibling;
    }
    var paragraph = last;
    if (!last || last.nodeName !== 'P' || last.attributes.length > 0 || !korvaneIsBlank(last)) {
        paragraph = doc.createElement('p');
        paragraph.appendChild(doc.createElement('br'));
        body.appendChild(paragraph);
    }
    editor.cmd.range.selectNodeContents(paragraph).collapse(true);
    editor.cmd.select(false);
}

// The selection as the tools send it: without what no one sees at its ends (a triple click ends it
// at the start of the next block, which would bring that block's empty copy along), as KindEditor
// gives a selection.
function korvaneSelectedHtml() {
    // A page without its editor fails the read, as KindEditor's own would.
    if (!editor.isCreated) {
        return '';
    }
    var kept = editor.cmd.range, range = kept.get();
    korvaneShrinkToContent(range);
    editor.cmd.range = kept.cloneRange().setStart(range.startContainer, range.startOffset)
        .setEnd(range.endContainer, range.endOffset);
    try {
        return editor.selectedHtml();
    } finally {
        editor.cmd.range = kept;
    }
}

// The program keeps a copy of the article as this page holds it, so that a close still has the
// user's words when the page's process is gone (a closed terminal signals the whole process group,
// this process with it). The page tells it once the user paused, at the latest a second after the
// first change it has not told while the changes keep coming, and when the page loses the focus; at
// once when the page is hidden. A telling names how many of the program's own replacements of the
// whole article the page had taken by then, so that one which crossed a newer replacement on its
// way is known as older than it. A telling builds the whole article on the page's thread (about
// 0.6 s for 2.6 MB): it waits for a moment the page has nothing else to do (a key typed before it is
// handled and painted first), and the waits grow with its cost, so that telling takes no more than a
// tenth of the page's time, but while the changes keep coming never past `boundMs` after the first
// change it has not told: a long article is told within about two seconds of typing, since the
// program keeps the user's work on the disk as told. On a busy machine a steady stream of keys holds
// the page's timers and idle moments back by seconds; a change that finds the telling overdue
// (`boundMs` and `quietWaitMs` past that first change) tells at once, leaving the undo step waiting.
// Until a telling was measured, its cost is taken from the size of the article the program gave the
// page: about 0.05 ms per 1,000 code units on a quiet machine, counted twice.
var korvaneTelling = {
    pauseMs: 300, longestWaitMs: 800, boundMs: 1500, quietWaitMs: 200, costMs: 0, costMsPerUnit: 0.0001,
    timer: null, quiet: null, changed: false, changedAt: 0, replacements: 0, watcher: null
};
var korvaneArticleNotice = 'korvane-article:';

function korvaneStopTellingWaits(telling) {
    clearTimeout(telling.timer);
    telling.timer = null;
    if (telling.quiet !== null) {
        if (typeof cancelIdleCallback === 'function') {
            cancelIdleCallback(telling.quiet);
        } else {
            clearTimeout(telling.quiet);
        }
        telling.quiet = null;
    }
}

// `withoutUndoStep` (true): a telling that leaves a waiting undo step waiting, so that the article is
// read and never touched.
function korvaneTellArticle(withoutUndoStep) {
    var telling = korvaneTelling;
    korvaneStopTellingWaits(telling);
    if (!editor) {
        return;
    }
    var from = performance.now(), changed = telling.changed;
    // The undo step's serialisation of the article is the telling's too.
    var serialised = withoutUndoStep === true ? null : korvaneTakeUndoStep();
    // The undo step's marks came and went; what the article went through up to here is in this telling.
    if (telling.watcher) {
        telling.watcher.takeRecords();
    }
    if (!changed) {
        return;
    }
    telling.changed = false;
    console.info(korvaneArticleNotice + telling.replacements + ':' + korvaneArticleHtml(serialised));
    telling.costMs = performance.now() - from;
}

// The telling runs at the page's next idle moment, and at the latest `quietWaitMs` later.
function korvaneTellWhenQuiet() {
    var telling = korvaneTelling;
    clearTimeout(telling.timer);
    telling.timer = null;
    if (telling.quiet !== null) {
        return;
    }
    if (typeof requestIdleCallback === 'function') {
        telling.quiet = requestIdleCallback(korvaneTellArticle, {timeout: telling.quietWaitMs});
    } else {
        telling.quiet = setTimeout(korvaneTellArticle, 0);
    }
}

function korvaneArticleChanged() {
    var telling = korvaneTelling, now = performance.now();
    if (!telling.changed) {
        telling.changed = true;
        telling.changedAt = now;
    }
    // Overdue: the waits were held back (see korvaneTelling).
    if (now - telling.changedAt >= telling.boundMs + telling.quietWaitMs) {
        korvaneTellArticle(true);
        return;
    }
    if (telling.quiet !== null) {
        return;
    }
    var spacing = 10 * telling.costMs;
    var due = Math.min(now + Math.max(telling.pauseMs, spacing),
                       telling.changedAt + Math.min(Math.max(telling.longestWaitMs, spacing), telling.boundMs));
    clearTimeout(telling.timer);
    telling.timer = setTimeout(korvaneTellWhenQuiet, Math.max(0, due - now));
}

function korvaneWatchArticle(made) {
    var telling = korvaneTelling;
    if (telling.watcher) {
        telling.watcher.disconnect();
    }
    // Whatever changes the article: keys, input methods, pasting, dropping, undo, the toolbar.
    telling.watcher = new MutationObserver(korvaneArticleChanged);
    telling.watcher.observe(made.edit.doc.body, {childList: true, subtree: true, characterData: true, attributes: true});
    made.edit.win.addEventListener('blur', korvaneTellSoon);
}

function korvaneTellSoon() {
    if (korvaneTelling.changed) {
        korvaneTellWhenQuiet();
    }
}

window.addEventListener('blur', korvaneTellSoon);
window.addEventListener('pagehide', korvaneTellArticle);
document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
        korvaneTellArticle();
    }
});

// KindEditor takes an undo step after every change (each key, each click in the article): it
// copies the whole article each time to compare its length with the last step's, which made every
// key in a long article copy megabytes. The step is taken when the page next tells its article,
// or before an undo or redo, and is the one KindEditor would take then. Steps the editor takes on
// purpose (addBookmark(false)) are taken at once.
var korvaneUndoStepWaits = false;

// The waiting step, if any; gives the article's HTML it serialised for it (KindEditor's marks left
// out), which the telling takes instead of serialising the whole article once more.
function korvaneTakeUndoStep() {
    if (!korvaneUndoStepWaits) {
        return null;
    }
    korvaneUndoStepWaits = false;
    return korvaneUndoStep(editor);
}

// KindEditor's addBookmark(true) from one serialisation of the article instead of two: the marks
// of the caret go in first, and what the step compares is the HTML without them.
var korvaneBookmarkTag = /<span [^>]*id="?__kindeditor_bookmark_\w+_\d+__"?[^>]*><\/span>/ig;
var korvanePasteTag = /<div[^>]+class="?__kindeditor_paste__"?[^>]*>[\s\S]*?<\/div>/ig;

function korvaneWithoutMarks(html) {
    return html.replace(korvaneBookmarkTag, '');
}

// What KindEditor trims before it compares two steps, and the length that leaves.
function korvaneTrimmed(html) {
    return html.replace(/(?:^[ \t\n\r]+)|(?:[ \t\n\r]+$)/g, '');
}

function korvaneTrimmedLength(html) {
    var start = 0, end = html.length, blank = ' \t\n\r';
    while (start < end && blank.indexOf(html.charAt(start)) >= 0) {
        start++;
    }
    while (end > start && blank.indexOf(html.charAt(end - 1)) >= 0) {
        end--;
    }
    return end - start;
}

function korvaneUndoStep(made) {
    var edit = made.edit, body = edit.doc.body, stack = made._undoStack, bookmark, marked;
    if (edit.designMode && !made._firstAddBookmark) {
        var range = made.cmd.range;
        bookmark = range.createBookmark(true);
        marked = body.innerHTML;
        range.moveToBookmark(bookmark);
    } else {
        bookmark = {};
        marked = body.innerHTML;
    }
    var html = marked.replace(korvanePasteTag, ''), plain = korvaneWithoutMarks(html);
    var size = korvaneTrimmedLength(plain);
    if (stack.length > 0) {
        var prev = stack[stack.length - 1];
        if (prev.korvaneSize === undefined) {
            prev.korvaneSize = korvaneTrimmedLength(korvaneWithoutMarks(prev.html));
        }
        if (Math.abs(size - prev.korvaneSize) < made.minChangeSize) {
            return plain;
        }
        if (size === prev.korvaneSize &&
                korvaneTrimmed(plain) === korvaneTrimmed(korvaneWithoutMarks(prev.html))) {
            return plain;
        }
    }
    bookmark.html = html;
    bookmark.korvaneSize = size;
    made._firstAddBookmark = false;
    stack.push(bookmark);
    return plain;
}

function korvaneDeferUndoSteps(made) {
    var whole = made.addBookmark, undo = made.undo, redo = made.redo;
    made.addBookmark = function (checkSize) {
        if (checkSize === false) {
            korvaneUndoStepWaits = false;
            return whole.call(this, false);
        }
        korvaneUndoStepWaits = true;
        return this;
    };
    made.addBookmark.whole = whole;
    made.undo = function () {
        korvaneTakeUndoStep();
        return undo.call(this);
    };
    made.redo = function () {
        korvaneTakeUndoStep();
        return redo.call(this);
    };
}

// The program replaced the whole article: it knows what the page holds now.
function korvaneArticleReplaced() {
    var telling = korvaneTelling;
    telling.replacements++;
    if (telling.watcher) {
        telling.watcher.takeRecords();
    }
    telling.changed = false;
    korvaneStopTellingWaits(telling);
    return true;
}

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

// `serialised`: the editing frame's HTML as it is now, when the caller has it already.
function korvaneArticleHtml(serialised) {
    return korvaneFormattedAsArticle(function () {
        if (typeof serialised === 'string' && editor.edit.designMode && editor.edit.beforeGetHtml) {
            return editor.edit.beforeGetHtml(serialised);
        }
        return editor.html();
    });
}

// What `format` gives, with the well-format mode off for an article nested too deep for it.
function korvaneFormattedAsArticle(format) {
    if (!korvaneDepthExceeds(editor.edit.doc.body, korvaneIndentDepthLimit)) {
        return format();
    }
    var wellFormat = editor.wellFormatMode;
    editor.wellFormatMode = false;
    try {
        return format();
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

// Putting HTML in place of the selection. KindEditor drops whatever it is given into the caret's
// element, so paragraphs landed inside a paragraph; here a block of the HTML never goes inside an
// element that holds only running text: that element is split at the selection and the blocks go
// between its two parts. No part that is left without content stays, and no block without content
// is put in (a selection made by a triple click ends at the start of the next block, so it also
// brings that block's empty copy along).
var korvaneBlockTags = /^(P|H[1-6]|PRE|ADDRESS|DIV|UL|OL|LI|DL|DT|DD|TABLE|CAPTION|THEAD|TBODY|TFOOT|TR|TD|TH|BLOCKQUOTE|HR|CENTER|FORM|FIELDSET|LEGEND|SECTION|ARTICLE|HEADER|FOOTER|NAV|ASIDE|FIGURE|FIGCAPTION|MAIN|DETAILS|SUMMARY)$/;
// Blocks that may hold running text only.
var korvaneTextBlockTags = /^(P|H[1-6]|PRE|ADDRESS|DT|CAPTION|LEGEND|SUMMARY)$/;
// Elements a reader sees without any text in them.
var korvaneSeenWithoutText = 'img,hr,table,iframe,embed,object,video,audio,input,select,textarea';
var korvaneSeenCharacter = /[^ \t\n\r\u00a0\u200b\ufeff]/;

function korvaneIsBlock(node) {
    return node.nodeType === 1 && korvaneBlockTags.test(node.nodeName);
}

function korvaneIsBlank(node) {
    if (node.nodeType === 3) {
        return !korvaneSeenCharacter.test(node.data);
    }
    if (node.nodeType !== 1) {
        return true;
    }
    if (node.matches(korvaneSeenWithoutText)) {
        return false;
    }
    return !korvaneSeenCharacter.test(node.textContent) && !node.querySelector(korvaneSeenWithoutText);
}

function korvaneNextInOrder(node, root) {
    if (node.firstChild) {
        return node.firstChild;
    }
    while (node && node !== root) {
        if (node.nextSibling) {
            return node.nextSibling;
        }
        node = node.parentNode;
    }
    return null;
}

// The range without what no one sees at its two ends (the start of the next block after a triple
// click, the end of the block before): from the first to the last seen character or element.
function korvaneShrinkToContent(range) {
    if (range.collapsed) {
        return;
    }
    var root = range.commonAncestorContainer, first = null, last = null;
    for (var node = root; node; node = korvaneNextInOrder(node, root)) {
        if (!range.intersectsNode(node)) {
            continue;
        }
        if (node.nodeType === 3) {
            var from = node === range.startContainer ? range.startOffset : 0;
            var to = node === range.endContainer ? range.endOffset : node.data.length;
            var part = node.data.substring(from, to), seen = part.search(korvaneSeenCharacter);
            if (seen < 0) {
                continue;
            }
            if (!first) {
                first = {node: node, offset: from + seen};
            }
            var end = part.length;
            while (end > 0 && !korvaneSeenCharacter.test(part.charAt(end - 1))) {
                end--;
            }
            last = {node: node, offset: from + end};
        } else if (node.nodeType === 1 && node.matches(korvaneSeenWithoutText)) {
            var whole = node.ownerDocument.createRange();
            whole.selectNode(node);
            if (range.compareBoundaryPoints(Range.START_TO_START, whole) > 0 ||
                range.compareBoundaryPoints(Range.END_TO_END, whole) < 0) {
                continue;
            }
            if (!first) {
                first = {node: node.parentNode, offset: Array.prototype.indexOf.call(node.parentNode.childNodes, node)};
            }
            last = {node: node.parentNode, offset: Array.prototype.indexOf.call(node.parentNode.childNodes, node) + 1};
        }
    }
    if (!first) {
        range.collapse(true);
        return;
    }
    range.setStart(first.node, first.offset);
    range.setEnd(last.node, last.offset);
}

function korvaneBlockOf(node, body) {
    for (; node && node !== body; node = node.parentNode) {
        if (korvaneIsBlock(node)) {
            return node;
        }
    }
    return body;
}

function korvaneChildOf(node, ancestor) {
    if (node === ancestor) {
        return null;
    }
    while (node.parentNode !== ancestor) {
        node = node.parentNode;
    }
    return node;
}

// Splits every element between (node, offset) and `container`, so that the point becomes the
// position `index` among the container's children. The part after the point is put in only when
// something in it is seen.
function korvaneSplitTo(container, node, offset) {
    var top = korvaneChildOf(node, container);
    if (!top) {
        return {index: offset, head: null};
    }
    var doc = container.ownerDocument, after = doc.createRange();
    after.setStart(node, offset);
    after.setEndAfter(top);
    var tail = after.extractContents().firstChild;
    var index = Array.prototype.indexOf.call(container.childNodes, top) + 1;
    if (tail && !korvaneIsBlank(tail)) {
        container.insertBefore(tail, container.childNodes[index] || null);
    }
    return {index: index, head: top};
}

// The HTML's top-level nodes with every run of running text between blocks made a paragraph of
// its own, and without the parts no one would see.
function korvaneAsBlocks(nodes, doc) {
    var blocks = [], run = [];
    function endRun() {
        var seen = run.some(function (n) { return !korvaneIsBlank(n); });
        if (seen) {
            var paragraph = doc.createElement('p');
            run.forEach(function (n) { paragraph.appendChild(n); });
            blocks.push(paragraph);
        }
        run = [];
    }
    nodes.forEach(function (node) {
        if (korvaneIsBlock(node)) {
            endRun();
            if (!korvaneIsBlank(node)) {
                blocks.push(node);
            }
        } else {
            run.push(node);
        }
    });
    endRun();
    return blocks;
}

function korvaneInsertHtml(html) {
    if (!editor || !editor.isCreated || html === '') {
        return true;
    }
    var cmd = editor.cmd, doc = editor.edit.doc, body = doc.body;
    var range = cmd.range.get();
    if (!body.contains(range.startContainer) || !body.contains(range.endContainer)) {
        range.selectNodeContents(body);
        range.collapse(false);
    }
    korvaneShrinkToContent(range);

    var template = doc.createElement('template');
    template.innerHTML = editor.beforeSetHtml(html);
    var nodes = Array.prototype.slice.call(doc.importNode(template.content, true).childNodes);
    var hasBlocks = nodes.some(korvaneIsBlock);
    var startBlock = korvaneBlockOf(range.startContainer, body);
    var endBlock = korvaneBlockOf(range.endContainer, body);
    if (!hasBlocks && startBlock !== endBlock) {
        // Running text over several blocks becomes a block of the look of the first.
        var wrapper = korvaneTextBlockTags.test(startBlock.nodeName) ? startBlock.cloneNode(false) : doc.createElement('p');
        nodes.forEach(function (n) { wrapper.appendChild(n); });
        nodes = [wrapper];
        hasBlocks = true;
    }

    editor.addBookmark(false);
    var common = range.commonAncestorContainer;
    var touched = [korvaneChildOf(range.startContainer, common), korvaneChildOf(range.endContainer, common)];
    range.deleteContents();

    var last = null;
    if (!hasBlocks) {
        var fragment = doc.createDocumentFragment();
        nodes.forEach(function (n) { fragment.appendChild(n); });
        last = fragment.lastChild;
        range.insertNode(fragment);
    } else {
        // The nearest element around the point that may hold blocks.
        var container = range.startContainer;
        while (container !== body &&
               (container.nodeType !== 1 || !korvaneIsBlock(container) || korvaneTextBlockTags.test(container.nodeName))) {
            container = container.parentNode;
        }
        var split = korvaneSplitTo(container, range.startContainer, range.startOffset);
        touched.push(split.head);
        var before = container.childNodes[split.index] || null;
        korvaneAsBlocks(nodes, doc).forEach(function (block) {
            container.insertBefore(block, before);
            last = block;
        });
    }
    touched.forEach(function (node) {
        if (node && node !== body && node.parentNode && body.contains(node) && korvaneIsBlank(node) &&
            !(last && node.contains(last))) {
            node.parentNode.removeChild(node);
        }
    });

    var caret = cmd.range;
    if (last && last.parentNode) {
        if (last.nodeType === 1 && korvaneIsBlock(last)) {
            caret.selectNodeContents(last).collapse(false);
        } else {
            caret.setStartAfter(last).collapse(true);
        }
    } else if (body.contains(range.startContainer)) {
        caret.setStart(range.startContainer, range.startOffset).collapse(true);
    } else {
        caret.selectNodeContents(body).collapse(false);
    }
    cmd.select(false);
    korvaneCaret.placedByUser = true;
    editor.updateState();
    editor.addBookmark(false);
    if (editor.options.afterChange) {
        editor.options.afterChange.call(editor);
    }
    return true;
}

// A picture of a picture run goes into the article as the page holds it when the picture arrives,
// after the paragraph it was made for, so that what the user typed meanwhile stays and the caret
// and the scroll stay where they are. The paragraph is one line of the article's text as the
// program reads it (korvaneArticleHtml, its line breaks "\r\n"); it gets the picture wherever that
// text is found, each occurrence once. Text the user changed or removed is not found: no picture.
// The page tells its change as it tells the user's.
var korvaneLineEndOpen = '\ue000';
var korvaneLineEndClose = '\ue001';

// The nodes at which a line of the article's text can end, in `ends`, and in `copy` (a copy of
// `live`) a numbered mark after each: blocks, line breaks, and the last running text before a block
// or the end of its container. Inside a block of running text, which is one line whole, only its
// line breaks.
function korvaneMarkLineEnds(live, copy, ends) {
    var liveNodes = Array.prototype.slice.call(live.childNodes);
    var copyNodes = Array.prototype.slice.call(copy.childNodes);
    for (var i = 0; i < liveNodes.length; i++) {
        var node = liveNodes[i], end;
        if (korvaneIsBlock(node)) {
            if (!korvaneTextBlockTags.test(node.nodeName)) {
                korvaneMarkLineEnds(node, copyNodes[i], ends);
            } else {
                korvaneMarkBreaks(node, copyNodes[i], ends);
            }
            end = true;
        } else if (node.nodeType === 1 && node.nodeName === 'BR') {
            end = true;
        } else {
            end = i + 1 === liveNodes.length || korvaneIsBlock(liveNodes[i + 1]);
        }
        if (end) {
            korvaneMarkAfter(copyNodes[i], ends.length);
            ends.push(node);
        }
    }
}

function korvaneMarkAfter(node, number) {
    var mark = node.ownerDocument.createTextNode(korvaneLineEndOpen + number + korvaneLineEndClose);
    node.parentNode.insertBefore(mark, node.nextSibling);
}

function korvaneMarkBreaks(live, copy, ends) {
    var liveBreaks = live.querySelectorAll('br'), copyBreaks = copy.querySelectorAll('br');
    for (var i = 0; i < liveBreaks.length && i < copyBreaks.length; i++) {
        korvaneMarkAfter(copyBreaks[i], ends.length);
        ends.push(liveBreaks[i]);
    }
}

// HTML of the editing area's body as korvaneArticleHtml gives the article.
function korvaneFormatAsArticle(html) {
    return korvaneFormattedAsArticle(function () {
        return editor.edit.beforeGetHtml(html);
    });
}

function korvaneCountOf(text, part) {
    var count = 0;
    for (var at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.length)) {
        count++;
    }
    return count;
}

// A picture illustrates a whole block and goes after it, never inside it: a heading, a paragraph, a
// list item, a quote, a block of running text. Only an element that may hold paragraphs takes it
// among its children (the body, a division, a table cell); a list or a quote is split after the item
// or paragraph (an ordered list's second part numbered on), and a table is never split: its cell's
// picture goes after the whole table.
var korvaneNoParagraphTags = /^(UL|OL|DL|LI|DT|DD|MENU|DIR|BLOCKQUOTE|TABLE|CAPTION|THEAD|TBODY|TFOOT|TR|HR|FIGCAPTION)$/;

function korvaneHoldsParagraphs(node, body) {
    return node === body || (korvaneIsBlock(node) && !korvaneTextBlockTags.test(node.nodeName) &&
                             !korvaneNoParagraphTags.test(node.nodeName));
}

// The node after which the picture of the line ending at `end` goes: the whole block of the line,
// unless the line is running text that more of its block follows in a block that may hold
// paragraphs (a line of a division ended by a line break, loose text before a block).
function korvaneIllustratedNode(end, body) {
    if (korvaneIsBlock(end)) {
        return end;
    }
    var block = korvaneBlockOf(end, body);
    if (block === body) {
        return end;
    }
    if (korvaneHoldsParagraphs(block, body)) {
        for (var next = korvaneNextAfter(end, block); next; next = korvaneNextAfter(next, block)) {
            if (!korvaneIsBlank(next)) {
                return end;
            }
        }
    }
    return block;
}

// The node after `node` in document order, its own descendants skipped, within `root`.
function korvaneNextAfter(node, root) {
    while (node && node !== root) {
        if (node.nextSibling) {
            return node.nextSibling;
        }
        node = node.parentNode;
    }
    return null;
}

// Blank nodes at the start of `node`, at every depth down its first content.
function korvaneDropBlankStart(node) {
    var child = node.firstChild;
    while (child && korvaneIsBlank(child)) {
        var next = child.nextSibling;
        node.removeChild(child);
        child = next;
    }
    if (child && child.nodeType === 1 && !korvaneTextBlockTags.test(child.nodeName)) {
        korvaneDropBlankStart(child);
    }
}

// Where a picture after `node` goes: {container, before}. Every element between `node` and the
// nearest one that may hold paragraphs is split after it; the part after goes on after the picture
// when something in it is seen.
function korvanePictureSpot(node, body) {
    var container = node.parentNode;
    while (container !== body && !korvaneHoldsParagraphs(container, body)) {
        if (container.nodeName === 'TABLE') {
            node = container;
        }
        container = container.parentNode;
    }
    var top = korvaneChildOf(node, container);
    if (top === node) {
        return {container: container, before: node.nextSibling};
    }
    var after = body.ownerDocument.createRange();
    after.setStartAfter(node);
    after.setEndAfter(top);
    var before = top.nextSibling, tail = after.extractContents().firstChild;
    if (tail) {
        korvaneDropBlankStart(tail);
    }
    if (tail && !korvaneIsBlank(tail)) {
        if (tail.nodeName === 'OL' && top.nodeName === 'OL') {
            var first = parseInt(top.getAttribute('start'), 10), items = 0;
            for (var item = top.firstElementChild; item; item = item.nextElementSibling) {
                items += item.nodeName === 'LI' ? 1 : 0;
            }
            tail.setAttribute('start', String((isNaN(first) ? 1 : first) + items));
        }
        container.insertBefore(tail, before);
        before = tail;
    }
    return {container: container, before: before};
}

// The user's selection in the page, given back after nodes around it moved.
function korvaneKeepSelection(doc, change) {
    var selection = doc.getSelection(), kept = null;
    if (selection && selection.rangeCount > 0) {
        var range = selection.getRangeAt(0);
        kept = [range.startContainer, range.startOffset, range.endContainer, range.endOffset];
    }
    change();
    if (!kept || !doc.body.contains(kept[0]) || !doc.body.contains(kept[2])) {
        return;
    }
    var now = selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
    if (now && now.startContainer === kept[0] && now.startOffset === kept[1] &&
        now.endContainer === kept[2] && now.endOffset === kept[3]) {
        return;
    }
    try {
        selection.setBaseAndExtent(kept[0], kept[1], kept[2], kept[3]);
    } catch (e) {
        // An offset the move made too large: the caret stays where the page put it.
    }
}

// Puts the picture's HTML after the block `end` belongs to (see korvaneIllustratedNode).
function korvanePutPictureAfter(end, html) {
    var doc = editor.edit.doc, body = doc.body;
    var template = doc.createElement('template');
    template.innerHTML = editor.edit.beforeSetHtml(korvaneKeepAddresses(html));
    var spot = korvanePictureSpot(korvaneIllustratedNode(end, body), body);
    spot.container.insertBefore(doc.importNode(template.content, true), spot.before);
}

// Puts `html` after every occurrence of `paragraph` in the article; the number of occurrences, as
// text. Each occurrence that ends where a node ends (or where the blocks around it close) gets the
// picture after its block; an occurrence that does not (a line across several blocks) can only be
// given its picture by writing the article anew, as it is now.
function korvaneInsertAfterParagraph(paragraph, html) {
    if (!editor || !editor.isCreated || paragraph === '') {
        return '0';
    }
    var line = paragraph.replace(/\r\n/g, '\n');
    var article = korvaneArticleHtml();
    var count = korvaneCountOf(article, line);
    if (count === 0) {
        return '0';
    }
    var doc = editor.edit.doc, body = doc.body, copy = body.cloneNode(true), ends = [];
    korvaneMarkLineEnds(body, copy, ends);
    var marked = korvaneFormatAsArticle(copy.innerHTML);
    var after = new RegExp('^(?:\\s*</[\\w\\-:]+>)*\\s*' + korvaneLineEndOpen + '(\\d+)' + korvaneLineEndClose);
    var found = [];
    for (var at = marked.indexOf(line); at >= 0; at = marked.indexOf(line, at + line.length)) {
        var end = after.exec(marked.substring(at + line.length, at + line.length + 400));
        if (end) {
            found.push(ends[parseInt(end[1], 10)]);
        }
    }
    if (found.length !== count) {
        editor.html(article.split(line).join(line + html.replace(/\r\n/g, '\n')));
        return String(count);
    }
    korvaneKeepSelection(doc, function () {
        // From the last to the first: a split never moves a block still to be given its picture.
        for (var i = found.length - 1; i >= 0; i--) {
            korvanePutPictureAfter(found[i], html);
        }
    });
    return String(count);
}

// A selection's picture (插入): after the whole block that holds the selection's end, or the caret,
// as a picture of a run goes; the selection and what it holds stay as they are. The caret goes to
// the end of the picture's paragraph.
function korvaneInsertAfterSelection(html) {
    if (!editor || !editor.isCreated || html === '') {
        return '0';
    }
    var doc = editor.edit.doc, body = doc.body, range = editor.cmd.range.get();
    if (!body.contains(range.startContainer) || !body.contains(range.endContainer)) {
        range.selectNodeContents(body);
        range.collapse(false);
    }
    korvaneShrinkToContent(range);
    var end = range.endContainer;
    if (end.nodeType === 1 && end.childNodes.length > 0) {
        end = range.endOffset > 0 ? end.childNodes[range.endOffset - 1] : end;
    }
    editor.addBookmark(false);
    var picture = null;
    if (end === body) {
        var template = doc.createElement('template');
        template.innerHTML = editor.edit.beforeSetHtml(korvaneKeepAddresses(html));
        var blocks = korvaneAsBlocks(Array.prototype.slice.call(doc.importNode(template.content, true).childNodes), doc);
        blocks.forEach(function (block) { body.appendChild(block); picture = block; });
    } else {
        var spot = korvanePictureSpot(korvaneIllustratedNode(end, body), body);
        var template = doc.createElement('template');
        template.innerHTML = editor.edit.beforeSetHtml(korvaneKeepAddresses(html));
        var part = doc.importNode(template.content, true);
        picture = part.lastChild;
        spot.container.insertBefore(part, spot.before);
    }
    if (picture && picture.parentNode) {
        var caret = editor.cmd.range;
        if (picture.nodeType === 1) {
            caret.selectNodeContents(picture).collapse(false);
        } else {
            caret.setStartAfter(picture).collapse(true);
        }
        editor.cmd.select(false);
        korvaneCaret.placedByUser = true;
    }
    editor.updateState();
    editor.addBookmark(false);
    if (editor.options.afterChange) {
        editor.options.afterChange.call(editor);
    }
    return '1';
}

// A part added to the article at its end as the page holds it now (a round of an expansion), as
// the program joins it to an article held as text: after a blank line. It goes after the last thing
// a reader sees and the blank text right after it, so that what the user typed meanwhile stays, an
// empty paragraph or line break left at the end stays after it, and the caret and the scroll stay
// where they are. The page tells its change as it tells the user's.
function korvaneAppendHtml(html) {
    if (!editor || !editor.isCreated) {
        return '0';
    }
    var doc = editor.edit.doc, body = doc.body;
    var template = doc.createElement('template');
    template.innerHTML = editor.edit.beforeSetHtml(korvaneKeepAddresses(html));
    var part = doc.importNode(template.content, true);
    var last = body.lastChild;
    while (last && korvaneIsBlank(last)) {
        last = last.previousSibling;
    }
    if (last) {
        while (last.nextSibling && last.nextSibling.nodeType === 3) {
            last = last.nextSibling;
        }
        part.insertBefore(doc.createTextNode('\n\n'), part.firstChild);
    }
    body.insertBefore(part, last ? last.nextSibling : body.firstChild);
    return '1';
}
