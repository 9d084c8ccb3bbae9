// What every section of the page does with the document: find an element, say an error beside a
// field, fill a table or a list of figures, show a progress line, offer a download.
import { state, words } from './state.js';

export const $ = (id) => document.getElementById(id);

// Scrolls a section to the top of the screen when its top is out of sight: on a phone the answer
// stands above the form, and its progress and figures should come where the reader is.
export function bringIntoView(id) {
    const top = $(id).getBoundingClientRect().top;
    if (top < 0 || top > window.innerHeight * 0.6) $(id).scrollIntoView({ block: 'start' });
}

export function setError(id, text) {
    $(id).textContent = text || '';
}

// A table with its caption (named `${id without -table}-table-caption`, which its region's label
// refers to), a row of headings and the rows of cells.
export function fillTable(id, caption, head, rows) {
    const element = $(id);
    element.textContent = '';
    const captionElement = element.createCaption();
    captionElement.id = `${id.replace(/-table$/, '')}-table-caption`;
    captionElement.textContent = caption;
    const headRow = element.createTHead().insertRow();
    for (const cell of head) {
        const th = document.createElement('th');
        th.scope = 'col';
        th.textContent = cell;
        headRow.append(th);
    }
    const body = element.createTBody();
    for (const row of rows) {
        const tr = body.insertRow();
        for (const cell of row) tr.insertCell().textContent = cell;
    }
}

// A list of figures: [term, value] pairs, or [term, value, note] with a line that says it in
// words under the value.
export function fillFigures(id, entries) {
    const list = $(id);
    list.textContent = '';
    for (const [term, value, note] of entries) {
        const div = document.createElement('div');
        const dt = document.createElement('dt');
        dt.textContent = term;
        const dd = document.createElement('dd');
        dd.textContent = value;
        div.append(dt, dd);
        if (note) {
            const words = document.createElement('dd');
            words.className = 'note';
            words.textContent = note;
            div.append(words);
        }
        list.append(div);
    }
}

// Marks each table's scroll box that is narrower than its table, so that it shows that it
// scrolls sideways (style.css draws the cue).
export function markScrollingTables() {
    for (const wrap of document.querySelectorAll('.table-wrap')) {
        const scrolls = wrap.scrollWidth > wrap.clientWidth + 1;
        wrap.classList.toggle('scrolls', scrolls);
        wrap.dataset.scrollHint = words().scrollHint;
    }
}

// A chart's SVG in its figure, with a caption below it (the error bound of the law it draws).
export function showChart(id, svg, caption) {
    const figure = $(id);
    figure.innerHTML = svg;
    figure.dataset.drawnFor = String(figure.clientWidth);
    const figcaption = document.createElement('figcaption');
    figcaption.textContent = caption;
    figure.append(figcaption);
}

// A progress line that shows only once a computation has taken more than a moment. When it
// hides while the keyboard is on its button (Cancel, Stop), the focus goes to `returnTo`, the
// control that started the work, rather than falling to the page's body.
export class Progress {
    static delayMs = 200;

    constructor(prefix, returnTo) {
        this.box = $(`${prefix}-progress`);
        this.bar = $(`${prefix}-bar`);
        this.status = $(`${prefix}-status`);
        this.returnTo = returnTo;
        this.timer = null;
    }

    begin(text) {
        this.end();
        this.bar.removeAttribute('value');
        this.status.textContent = text;
        this.timer = setTimeout(() => {
            this.box.hidden = false;
        }, Progress.delayMs);
    }

    update(done, total, text) {
        if (total > 0) {
            this.bar.max = 1;
            this.bar.value = Math.min(1, done / total);
        }
        this.status.textContent = text;
    }

    end() {
        clearTimeout(this.timer);
        this.timer = null;
        const hadFocus = this.box.contains(document.activeElement);
        this.box.hidden = true;
        if (hadFocus) $(this.returnTo).focus();
    }
}

// Offers `content` (text or a Blob) behind the download link of this kind, or nothing for null;
// returns its address.
export function setDownload(kind, content, type) {
    const objectUrls = state.downloadUrls;
    if (objectUrls[kind]) URL.revokeObjectURL(objectUrls[kind]);
    const blob =
        content instanceof Blob || content === null ? content : new Blob([content], { type });
    objectUrls[kind] = blob === null ? null : URL.createObjectURL(blob);
    const link = $(`download-${kind}`);
    if (objectUrls[kind]) {
        link.href = objectUrls[kind];
        link.removeAttribute('aria-disabled');
    } else {
        link.removeAttribute('href');
        link.setAttribute('aria-disabled', 'true');
    }
    return objectUrls[kind];
}
