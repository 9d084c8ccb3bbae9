// The page's charts as SVG text: the law of a run's return, the law's top-prize pieces, and what
// the budget changes. Each chart is drawn for the width its figure has, so that its text stays
// readable on a phone; a table beside it holds the same numbers.
'use strict';

const chartColors = {
    bar: '#2b5c9e',
    barLight: '#9fb8dc',
    mean: '#b0451a',
    median: '#1e6b3a',
    band: '#c9dcf0',
    axis: '#333333',
    grid: '#dddddd',
    text: '#1a1a1a',
};

function escapeXml(text) {
    return String(text).replace(/[&<>"']/g, (c) => ({
        '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
    })[c]);
}

class Svg {
    constructor(width, height, title) {
        this.width = width;
        this.height = height;
        this.parts = [];
        this.title = title;
    }
    add(part) { this.parts.push(part); }
    text(x, y, content, options = {}) {
        const anchor = options.anchor || 'start';
        const size = options.size || 12;
        const fill = options.fill || chartColors.text;
        const weight = options.bold ? ' font-weight="bold"' : '';
        const rotate = options.rotate ? ` transform="rotate(${options.rotate} ${x} ${y})"` : '';
        this.add(`<text x="${x.toFixed(1)}" y="${y.toFixed(1)}" font-size="${size}" text-anchor="${anchor}" fill="${fill}"${weight}${rotate}>${escapeXml(content)}</text>`);
    }
    line(x1, y1, x2, y2, stroke, options = {}) {
        const dash = options.dash ? ` stroke-dasharray="${options.dash}"` : '';
        const width = options.width || 1;
        this.add(`<line x1="${x1.toFixed(1)}" y1="${y1.toFixed(1)}" x2="${x2.toFixed(1)}" y2="${y2.toFixed(1)}" stroke="${stroke}" stroke-width="${width}"${dash}/>`);
    }
    rect(x, y, width, height, fill, label) {
        const title = label ? `<title>${escapeXml(label)}</title>` : '';
        this.add(`<rect x="${x.toFixed(1)}" y="${y.toFixed(1)}" width="${Math.max(0, width).toFixed(1)}" height="${Math.max(0, height).toFixed(1)}" fill="${fill}">${title}</rect>`);
    }
    path(d, stroke, fill, width = 2) {
        this.add(`<path d="${d}" stroke="${stroke}" fill="${fill}" stroke-width="${width}"/>`);
    }
    circle(x, y, r, fill, label) {
        const title = label ? `<title>${escapeXml(label)}</title>` : '';
        this.add(`<circle cx="${x.toFixed(1)}" cy="${y.toFixed(1)}" r="${r}" fill="${fill}">${title}</circle>`);
    }
    toString() {
        return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${this.width} ${this.height}" width="100%" role="img" aria-label="${escapeXml(this.title)}" font-family="system-ui, sans-serif">` +
            `<rect width="100%" height="100%" fill="#ffffff"/>${this.parts.join('')}</svg>`;
    }
}

// The width a chart in this figure is drawn for, in CSS pixels.
function chartWidth(figure) {
    const width = figure && figure.clientWidth ? figure.clientWidth : 640;
    return Math.max(300, Math.min(760, Math.round(width)));
}

// Round steps for an axis: 1, 2, 2.5 or 5 times a power of ten.
function niceStep(range, count) {
    const raw = range / Math.max(1, count);
    if (!(raw > 0)) return 1;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const factor of [1, 2, 2.5, 5, 10])
        if (factor * power >= raw * (1 - 1e-9)) return factor * power;
    return 10 * power;
}

function percentText(value, digits) {
    return `${value.toFixed(digits)}%`;
}

// The law of a run's return in bins of ROI: the body of the distribution, what lies below and
// beyond it, the median and the mean marked.
function lawChart(answer, width, t) {
    const body = answer.body;
    const narrow = width < 500;
    const height = narrow ? 260 : 300;
    const left = narrow ? 44 : 60, right = 12, top = 28, bottom = 48;
    const svg = new Svg(width, height, t.lawCaption);
    const plotWidth = width - left - right, plotHeight = height - top - bottom;
    const bins = body.expected.length;
    const slots = bins + 2; // the runs below and beyond the bins have a bar each
    const slot = plotWidth / slots;
    const highest = Math.max(body.belowExpected, body.aboveExpected, ...body.expected, 1e-12);
    const step = niceStep(highest * 100, 4);
    const top100 = Math.ceil((highest * 100) / step) * step;
    const yOf = (p) => top + plotHeight - (p * 100 / top100) * plotHeight;
    for (let tick = 0; tick <= top100 + 1e-9; tick += step) {
        const y = yOf(tick / 100);
        svg.line(left, y, width - right, y, chartColors.grid);
        svg.text(left - 6, y + 4, `${+tick.toFixed(4)}%`, { anchor: 'end', size: 11 });
    }
    const roiText = (roi) => percentText(roi, body.binWidth >= 1 ? 0 : 1);
    const upper = body.lowerRoi + bins * body.binWidth;
    svg.rect(left + 0.1 * slot, yOf(body.belowExpected), 0.8 * slot, plotHeight + top - yOf(body.belowExpected),
        chartColors.barLight, `${t.below} ${roiText(body.lowerRoi)}: ${(body.belowExpected * 100).toPrecision(4)}%`);
    body.expected.forEach((p, k) => {
        const x = left + (k + 1) * slot;
        svg.rect(x + 0.05 * slot, yOf(p), 0.9 * slot, plotHeight + top - yOf(p), chartColors.bar,
            `${roiText(body.lowerRoi + k * body.binWidth)}–${roiText(body.lowerRoi + (k + 1) * body.binWidth)}: ${(p * 100).toPrecision(4)}%`);
    });
    svg.rect(left + (bins + 1.1) * slot, yOf(body.aboveExpected), 0.8 * slot, plotHeight + top - yOf(body.aboveExpected),
        chartColors.barLight, `${roiText(upper)} ${t.beyond}: ${(body.aboveExpected * 100).toPrecision(4)}%`);
    svg.line(left, top + plotHeight, width - right, top + plotHeight, chartColors.axis);
    // ROI ticks at round values between the bins' edges.
    const every = Math.max(1, Math.ceil(bins / (narrow ? 4 : 8)));
    for (let k = 0; k <= bins; k += every) {
        const x = left + (k + 1) * slot;
        svg.line(x, top + plotHeight, x, top + plotHeight + 5, chartColors.axis);
        svg.text(x, top + plotHeight + 18, roiText(body.lowerRoi + k * body.binWidth), { anchor: 'middle', size: 11 });
    }
    svg.text(left, top + plotHeight + 34, t.below, { anchor: 'start', size: 10 });
    svg.text(width - right, top + plotHeight + 34, t.beyond, { anchor: 'end', size: 10 });
    svg.text(left + plotWidth / 2, height - 4, 'ROI', { anchor: 'middle', size: 12 });
    const xOfRoi = (roi) => left + slot + ((roi - body.lowerRoi) / body.binWidth) * slot;
    const marks = [
        { roi: answer.quantiles[3].roi, color: chartColors.median, label: `${t.median} ${percentText(answer.quantiles[3].roi, 2)}`, row: 0 },
        { roi: answer.roi, color: chartColors.mean, label: `${t.mean} ${percentText(answer.roi, 2)}`, row: 1 },
    ];
    for (const mark of marks) {
        let x = xOfRoi(mark.roi);
        let label = mark.label;
        if (mark.roi >= upper) {
            x = left + (bins + 1) * slot;
            label += ' →';
        } else if (mark.roi < body.lowerRoi) {
            x = left + slot;
            label = '← ' + label;
        }
        svg.line(x, top - 4 + mark.row * 12, x, top + plotHeight, mark.color, { width: 2, dash: mark.row ? '6 3' : '' });
        const anchor = x > left + plotWidth * 0.7 ? 'end' : 'start';
        svg.text(x + (anchor === 'end' ? -4 : 4), top + 6 + mark.row * 13, label, { fill: mark.color, size: 12, anchor, bold: true });
    }
    return svg.toString();
}

// About how wide a text is at this font size: wide for CJK characters, narrower for the rest.
function textWidth(text, size) {
    let width = 0;
    for (const c of text) width += c.codePointAt(0) >= 0x2e80 ? size : size * 0.6;
    return width;
}

// The text, cut short with an ellipsis where it would not fit the width.
function shortened(text, width, size) {
    if (textWidth(text, size) <= width) return text;
    let cut = '';
    for (const c of text) {
        if (textWidth(cut + c + '…', size) > width) break;
        cut += c;
    }
    return cut + '…';
}

// The law's pieces, one row each: how often a run holds that many top prizes (a bar on a log
// scale), and how many points of the expected ROI such runs account for (a bar on a linear one).
function piecesChart(answer, rows, width, t) {
    const narrow = width < 500;
    const rowHeight = 26;
    const top = 40, bottom = 12;
    const labelWidth = narrow ? 96 : 200;
    const headerSize = narrow ? 10 : 12;
    const height = top + bottom + rows.length * rowHeight;
    const svg = new Svg(width, height, t.piecesCaption);
    const gap = 16;
    const columnWidth = (width - labelWidth - gap - 8) / 2;
    const probabilityLeft = labelWidth, shareLeft = labelWidth + columnWidth + gap;
    const smallest = 1e-12;
    const logOf = (p) => Math.max(0, (Math.log10(Math.max(p, smallest)) - Math.log10(smallest)) / -Math.log10(smallest));
    const largestShare = Math.max(...rows.map((row) => row.share), 1e-9);
    svg.text(probabilityLeft, 14, t.pieceProbability, { size: headerSize, bold: true });
    svg.text(probabilityLeft, 30, '10⁻¹² … 1', { size: 10 });
    svg.text(shareLeft, 14, t.pieceShare, { size: headerSize, bold: true });
    rows.forEach((row, i) => {
        const y = top + i * rowHeight;
        const label = shortened(row.label, labelWidth - 10, 12);
        svg.text(labelWidth - 8, y + 16, label, { anchor: 'end', size: 12 });
        const probabilityWidth = logOf(row.weight) * (columnWidth - 60);
        svg.rect(probabilityLeft, y + 4, probabilityWidth, rowHeight - 8, chartColors.bar, `${row.label}: ${row.weightText}`);
        svg.text(probabilityLeft + probabilityWidth + 4, y + 17, row.weightText, { size: 11 });
        const shareWidth = (Math.max(0, row.share) / largestShare) * (columnWidth - 50);
        svg.rect(shareLeft, y + 4, shareWidth, rowHeight - 8, chartColors.mean, `${row.label}: ${row.share.toFixed(2)}`);
        svg.text(shareLeft + shareWidth + 4, y + 17, row.share.toFixed(2), { size: 11 });
    });
    return svg.toString();
}

// What the budget changes: P(return >= stake) above, the median ROI and its 5-95% band below,
// against the number of tickets on a log axis. Points not yet computed are simply absent.
function budgetsChart(points, expectedRoi, width, t) {
    const narrow = width < 500;
    const height = narrow ? 420 : 460;
    const left = narrow ? 48 : 64, right = 14, top = 26, gap = 44, bottom = 46;
    const panel = (height - top - gap - bottom) / 2;
    const svg = new Svg(width, height, t.budgetsCaption);
    const plotWidth = width - left - right;
    const xOf = (tickets) => left + (Math.log10(tickets) / 6) * plotWidth;
    const sorted = points.slice().sort((a, b) => a.tickets - b.tickets);
    // Upper panel: the chance of getting the stake back, on a log scale, where its zigzag shows
    // from one ticket to a million.
    const chances = sorted.map((p) => p.atLeastStake).filter((p) => p > 0);
    const lowDecade = Math.max(-8, Math.min(-3, Math.floor(Math.log10(Math.min(...chances, 1e-3)))));
    const highDecade = Math.min(0, Math.max(-1, Math.ceil(Math.log10(Math.max(...chances, 1e-2)))));
    const yChance = (p) => top + panel - ((Math.log10(Math.max(p, Math.pow(10, lowDecade))) - lowDecade) / (highDecade - lowDecade)) * panel;
    svg.text(left, top - 10, t.budgetsChance, { size: 12, bold: true });
    for (let decade = lowDecade; decade <= highDecade; ++decade) {
        const y = yChance(Math.pow(10, decade));
        svg.line(left, y, width - right, y, chartColors.grid);
        svg.text(left - 6, y + 4, `${+(Math.pow(10, decade) * 100).toPrecision(1)}%`, { anchor: 'end', size: 11 });
    }
    // Lower panel: the ROI of a run.
    const lowerTop = top + panel + gap;
    // A few tickets' 95th percentile reaches several stakes: the panel stops at 200%, and the
    // table beside it has every figure.
    const highestRoi = Math.min(200, Math.max(expectedRoi * 1.2, 50, ...sorted.map((p) => p.quantiles[5].roi)));
    const roiStep = niceStep(highestRoi, 4);
    const roiTop = Math.ceil(highestRoi / roiStep) * roiStep;
    const yRoi = (roi) => lowerTop + panel - (Math.min(roi, roiTop) / roiTop) * panel;
    svg.text(left, lowerTop - 10, t.budgetsRoi, { size: 12, bold: true });
    for (let tick = 0; tick <= roiTop + 1e-9; tick += roiStep) {
        svg.line(left, yRoi(tick), width - right, yRoi(tick), chartColors.grid);
        svg.text(left - 6, yRoi(tick) + 4, `${+tick.toFixed(1)}%`, { anchor: 'end', size: 11 });
    }
    for (let decade = 0; decade <= 6; ++decade) {
        const x = xOf(Math.pow(10, decade));
        svg.line(x, top, x, top + panel, chartColors.grid);
        svg.line(x, lowerTop, x, lowerTop + panel, chartColors.grid);
        const label = decade === 0 ? '1' : decade < 4 ? String(Math.pow(10, decade)) : `10${'⁰¹²³⁴⁵⁶'[decade]}`;
        svg.text(x, lowerTop + panel + 18, label, { anchor: 'middle', size: 11 });
    }
    svg.text(left + plotWidth / 2, height - 6, t.ticketsAxis, { anchor: 'middle', size: 12 });
    svg.line(left, top + panel, width - right, top + panel, chartColors.axis);
    svg.line(left, lowerTop + panel, width - right, lowerTop + panel, chartColors.axis);
    if (sorted.length > 0) {
        const band = sorted.map((p) => `${xOf(p.tickets).toFixed(1)},${yRoi(p.quantiles[1].roi).toFixed(1)}`)
            .concat(sorted.slice().reverse().map((p) => `${xOf(p.tickets).toFixed(1)},${yRoi(p.quantiles[5].roi).toFixed(1)}`));
        svg.path(`M${band.join('L')}Z`, 'none', chartColors.band, 0);
        svg.path(`M${sorted.map((p) => `${xOf(p.tickets).toFixed(1)},${yChance(p.atLeastStake).toFixed(1)}`).join('L')}`, chartColors.bar, 'none');
        svg.path(`M${sorted.map((p) => `${xOf(p.tickets).toFixed(1)},${yRoi(p.quantiles[3].roi).toFixed(1)}`).join('L')}`, chartColors.median, 'none');
        for (const p of sorted) {
            svg.circle(xOf(p.tickets), yChance(p.atLeastStake), 3, chartColors.bar, `${p.tickets}: ${(p.atLeastStake * 100).toPrecision(4)}%`);
            svg.circle(xOf(p.tickets), yRoi(p.quantiles[3].roi), 3, chartColors.median, `${p.tickets}: ${p.quantiles[3].roi.toFixed(2)}%`);
        }
    }
    svg.line(left, yRoi(expectedRoi), width - right, yRoi(expectedRoi), chartColors.mean, { dash: '6 3', width: 1.5 });
    svg.text(width - right - 4, yRoi(expectedRoi) - 5, `${t.mean} ${percentText(expectedRoi, 2)}`, { anchor: 'end', size: 11, fill: chartColors.mean, bold: true });
    svg.text(width - right - 4, lowerTop + 14, `— ${t.median}   ▒ 5–95%`, { anchor: 'end', size: 11, fill: chartColors.median });
    return svg.toString();
}
