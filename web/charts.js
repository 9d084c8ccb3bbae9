// The page's charts as SVG text: the law of a run's return, the law's top-prize pieces, and what
// the budget changes. Each chart is drawn for the width its figure has, so that its text stays
// readable on a phone; a table beside it holds the same numbers.
import { escapeAttribute, escapeXml, roundStep } from './format.js';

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

// An element as SVG text: its attributes (numbers with one decimal, which is all a pixel needs;
// those that are null left out) and what it holds, already SVG.
function element(name, attributes, content = null) {
    const written = Object.entries(attributes)
        .filter(([, value]) => value !== null && value !== undefined)
        .map(([key, value]) => {
            const text = typeof value === 'number' ? value.toFixed(1) : escapeAttribute(value);
            return ` ${key}="${text}"`;
        })
        .join('');
    return content === null ? `<${name}${written}/>` : `<${name}${written}>${content}</${name}>`;
}

function titled(label) {
    return label ? element('title', {}, escapeXml(label)) : '';
}

class Svg {
    constructor(width, height, title) {
        this.width = width;
        this.height = height;
        this.parts = [];
        this.title = title;
    }
    text(x, y, content, options = {}) {
        const attributes = {
            x,
            y,
            'font-size': String(options.size || 12),
            'text-anchor': options.anchor || 'start',
            fill: options.fill || chartColors.text,
            'font-weight': options.bold ? 'bold' : null,
        };
        this.parts.push(element('text', attributes, escapeXml(content)));
    }
    line(x1, y1, x2, y2, stroke, options = {}) {
        const width = String(options.width || 1);
        const dash = options.dash || null;
        const attributes = {
            x1,
            y1,
            x2,
            y2,
            stroke,
            'stroke-width': width,
            'stroke-dasharray': dash,
        };
        this.parts.push(element('line', attributes));
    }
    rect(x, y, width, height, fill, label) {
        const size = { width: Math.max(0, width), height: Math.max(0, height) };
        this.parts.push(element('rect', { x, y, ...size, fill }, titled(label)));
    }
    path(d, stroke, fill, width = 2) {
        this.parts.push(element('path', { d, stroke, fill, 'stroke-width': String(width) }));
    }
    circle(x, y, r, fill, label) {
        this.parts.push(element('circle', { cx: x, cy: y, r: String(r), fill }, titled(label)));
    }
    toString() {
        const attributes = {
            xmlns: 'http://www.w3.org/2000/svg',
            viewBox: `0 0 ${this.width} ${this.height}`,
            width: '100%',
            role: 'img',
            'aria-label': this.title,
            'font-family': 'system-ui, sans-serif',
        };
        const background = element('rect', { width: '100%', height: '100%', fill: '#ffffff' });
        return element('svg', attributes, background + this.parts.join(''));
    }
}

// The width a chart in this figure is drawn for, in CSS pixels.
export function chartWidth(figure) {
    const width = figure && figure.clientWidth ? figure.clientWidth : 640;
    return Math.max(300, Math.min(760, Math.round(width)));
}

// A round step for an axis of this range in about `count` steps.
function niceStep(range, count) {
    return roundStep(range / Math.max(1, count));
}

// The quantile of a law at p, from the report's list.
export function quantileAt(quantiles, p) {
    return quantiles.find((q) => Math.abs(q.p - p) < 1e-9);
}

// The law of a run's return in bins of ROI: the body of the distribution, what lies below and
// beyond it, the median and the mean marked. `bins` are the law's (web::exactAnswerJson), `exact`
// the report's exact figures, `view` the answer's figures as the engine writes them.
export function lawChart(bins, exact, view, width, t) {
    const narrow = width < 500;
    const height = narrow ? 260 : 300;
    const left = narrow ? 44 : 60;
    const right = 12;
    const top = 28;
    const bottom = 48;
    const svg = new Svg(width, height, t.lawCaption);
    const plotWidth = width - left - right;
    const plotHeight = height - top - bottom;
    const count = bins.bins.length;
    const slots = count + 2; // the runs below and beyond the bins have a bar each
    const slot = plotWidth / slots;
    const below = bins.below.probability;
    const above = bins.above.probability;
    const highest = Math.max(below, above, ...bins.bins.map((bin) => bin.probability), 1e-12);
    const step = niceStep(highest * 100, 4);
    const top100 = Math.ceil((highest * 100) / step) * step;
    const yOf = (p) => top + plotHeight - ((p * 100) / top100) * plotHeight;
    for (let tick = 0; tick <= top100 + 1e-9; tick += step) {
        const y = yOf(tick / 100);
        svg.line(left, y, width - right, y, chartColors.grid);
        svg.text(left - 6, y + 4, `${+tick.toFixed(4)}%`, { anchor: 'end', size: 11 });
    }
    // The labels are the engine's (render::roiLabel), with the decimals the bins' width needs.
    const lower = bins.below.to_percent;
    const upper = bins.above.from_percent;
    const base = plotHeight + top;
    svg.rect(
        left + 0.1 * slot,
        yOf(below),
        0.8 * slot,
        base - yOf(below),
        chartColors.barLight,
        `${t.below} ${bins.below.to}: ${bins.below.probability_text}`,
    );
    bins.bins.forEach((bin, k) => {
        const x = left + (k + 1) * slot;
        const label = `${bin.from}–${bin.to}: ${bin.probability_text}`;
        svg.rect(
            x + 0.05 * slot,
            yOf(bin.probability),
            0.9 * slot,
            base - yOf(bin.probability),
            chartColors.bar,
            label,
        );
    });
    const aboveX = left + (count + 1.1) * slot;
    svg.rect(
        aboveX,
        yOf(above),
        0.8 * slot,
        base - yOf(above),
        chartColors.barLight,
        `${bins.above.from} ${t.beyond}: ${bins.above.probability_text}`,
    );
    svg.line(left, base, width - right, base, chartColors.axis);
    // ROI ticks at round values between the bins' edges.
    const every = Math.max(1, Math.ceil(count / (narrow ? 4 : 8)));
    for (let k = 0; k <= count; k += every) {
        const x = left + (k + 1) * slot;
        const label = k < count ? bins.bins[k].from : bins.above.from;
        svg.line(x, base, x, base + 5, chartColors.axis);
        svg.text(x, base + 18, label, { anchor: 'middle', size: 11 });
    }
    svg.text(left, base + 34, t.below, { anchor: 'start', size: 11 });
    svg.text(width - right, base + 34, t.beyond, { anchor: 'end', size: 11 });
    svg.text(left + plotWidth / 2, height - 4, 'ROI', { anchor: 'middle', size: 12 });
    const xOfRoi = (roi) => left + slot + ((roi - lower) / bins.bin_width_percent) * slot;
    const median = quantileAt(exact.quantiles, 0.5).roi_percent;
    const marks = [
        {
            roi: median,
            color: chartColors.median,
            label: `${t.median} ${view.details.median_roi}`,
            row: 0,
        },
        {
            roi: exact.roi_percent,
            color: chartColors.mean,
            label: `${t.mean} ${view.roi}`,
            row: 1,
        },
    ];
    for (const mark of marks) {
        let x = xOfRoi(mark.roi);
        let label = mark.label;
        if (mark.roi >= upper) {
            x = left + (count + 1) * slot;
            label += ' →';
        } else if (mark.roi < lower) {
            x = left + slot;
            label = `← ${label}`;
        }
        const dash = mark.row ? '6 3' : '';
        svg.line(x, top - 4 + mark.row * 12, x, base, mark.color, { width: 2, dash });
        const anchor = x > left + plotWidth * 0.7 ? 'end' : 'start';
        const textX = x + (anchor === 'end' ? -4 : 4);
        svg.text(textX, top + 6 + mark.row * 13, label, {
            fill: mark.color,
            size: 12,
            anchor,
            bold: true,
        });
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
// The words of a text in lines that fit the width at this font size (a CJK text breaks between
// any two characters).
function wrapped(text, width, size) {
    const words = /[\u2e80-\u9fff]/.test(text) ? [...text] : text.split(' ');
    const joiner = /[\u2e80-\u9fff]/.test(text) ? '' : ' ';
    const lines = [];
    let line = '';
    for (const word of words) {
        const next = line ? line + joiner + word : word;
        if (line && textWidth(next, size) > width) {
            lines.push(line);
            line = word;
        } else {
            line = next;
        }
    }
    if (line) lines.push(line);
    return lines;
}

// The law's pieces, one row each: how often a run holds that many top prizes (a bar on a log
// scale, which its heading says), and how many points of the expected ROI such runs account for
// (a bar on a linear one).
export function piecesChart(rows, width, t) {
    const narrow = width < 500;
    const rowHeight = 26;
    const labelWidth = narrow ? 100 : 200;
    const headerSize = 12;
    const gap = 16;
    const columnWidth = (width - labelWidth - gap - 8) / 2;
    const probabilityLeft = labelWidth,
        shareLeft = labelWidth + columnWidth + gap;
    const probabilityHead = wrapped(
        `${t.pieceProbability} (${t.logScale}, 10⁻¹² … 1)`,
        columnWidth - 4,
        headerSize,
    );
    const shareHead = wrapped(t.pieceShare, columnWidth - 4, headerSize);
    const headLines = Math.max(probabilityHead.length, shareHead.length);
    const top = 10 + headLines * 15,
        bottom = 12;
    const height = top + bottom + rows.length * rowHeight;
    const svg = new Svg(width, height, t.piecesCaption);
    const smallest = 1e-12;
    const logOf = (p) =>
        Math.max(
            0,
            (Math.log10(Math.max(p, smallest)) - Math.log10(smallest)) / -Math.log10(smallest),
        );
    const largestShare = Math.max(...rows.map((row) => row.share), 1e-9);
    probabilityHead.forEach((line, i) =>
        svg.text(probabilityLeft, 16 + i * 15, line, { size: headerSize, bold: true }),
    );
    shareHead.forEach((line, i) =>
        svg.text(shareLeft, 16 + i * 15, line, { size: headerSize, bold: true }),
    );
    rows.forEach((row, i) => {
        const y = top + i * rowHeight;
        const label = shortened(row.label, labelWidth - 10, 12);
        svg.text(labelWidth - 8, y + 16, label, { anchor: 'end', size: 12 });
        const probabilityWidth = logOf(row.weight) * (columnWidth - 60);
        svg.rect(
            probabilityLeft,
            y + 4,
            probabilityWidth,
            rowHeight - 8,
            chartColors.bar,
            `${row.label}: ${row.weightText}`,
        );
        svg.text(probabilityLeft + probabilityWidth + 4, y + 17, row.weightText, { size: 11 });
        const shareWidth = (Math.max(0, row.share) / largestShare) * (columnWidth - 50);
        svg.rect(
            shareLeft,
            y + 4,
            shareWidth,
            rowHeight - 8,
            chartColors.mean,
            `${row.label}: ${row.shareText}`,
        );
        svg.text(shareLeft + shareWidth + 4, y + 17, row.shareText, { size: 11 });
    });
    return svg.toString();
}

// What the budget changes: P(return >= stake) above, the median ROI and its 5-95% band below,
// against the number of tickets on a log axis. Points not yet computed are simply absent.
export function budgetsChart(points, expectedRoi, expectedRoiText, width, t) {
    const narrow = width < 500;
    const height = narrow ? 420 : 460;
    const left = narrow ? 48 : 64,
        right = 14,
        top = 26,
        gap = 44,
        bottom = 46;
    const panel = (height - top - gap - bottom) / 2;
    const svg = new Svg(width, height, t.budgetsCaption);
    const plotWidth = width - left - right;
    const xOf = (tickets) => left + (Math.log10(tickets) / 6) * plotWidth;
    const sorted = points.slice().sort((a, b) => a.tickets - b.tickets);
    // Upper panel: the chance of getting the stake back, on a log scale, where its zigzag shows
    // from one ticket to a million.
    const chances = sorted.map((p) => p.p_return_at_least_stake).filter((p) => p > 0);
    const lowDecade = Math.max(
        -8,
        Math.min(-3, Math.floor(Math.log10(Math.min(...chances, 1e-3)))),
    );
    const highDecade = Math.min(0, Math.max(-1, Math.ceil(Math.log10(Math.max(...chances, 1e-2)))));
    const yChance = (p) =>
        top +
        panel -
        ((Math.log10(Math.max(p, Math.pow(10, lowDecade))) - lowDecade) /
            (highDecade - lowDecade)) *
            panel;
    svg.text(left, top - 10, t.budgetsChance, { size: 12, bold: true });
    for (let decade = lowDecade; decade <= highDecade; ++decade) {
        const y = yChance(Math.pow(10, decade));
        svg.line(left, y, width - right, y, chartColors.grid);
        svg.text(left - 6, y + 4, `${+(Math.pow(10, decade) * 100).toPrecision(1)}%`, {
            anchor: 'end',
            size: 11,
        });
    }
    // Lower panel: the ROI of a run.
    const lowerTop = top + panel + gap;
    // The panel reaches the highest 95th percentile, so that no band is cut off: for a few
    // tickets it may be several stakes.
    const highestRoi = Math.max(
        expectedRoi * 1.2,
        50,
        ...sorted.map((p) => quantileAt(p.quantiles, 0.95).roi_percent),
    );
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
        const label =
            decade === 0
                ? '1'
                : decade < 4
                  ? String(Math.pow(10, decade))
                  : `10${'⁰¹²³⁴⁵⁶'[decade]}`;
        svg.text(x, lowerTop + panel + 18, label, { anchor: 'middle', size: 11 });
    }
    svg.text(left + plotWidth / 2, height - 6, t.ticketsAxis, { anchor: 'middle', size: 12 });
    svg.line(left, top + panel, width - right, top + panel, chartColors.axis);
    svg.line(left, lowerTop + panel, width - right, lowerTop + panel, chartColors.axis);
    if (sorted.length > 0) {
        const roiAt = (p, at) => quantileAt(p.quantiles, at).roi_percent;
        const point = (p, y) => `${xOf(p.tickets).toFixed(1)},${y.toFixed(1)}`;
        const band = sorted
            .map((p) => point(p, yRoi(roiAt(p, 0.05))))
            .concat(sorted.toReversed().map((p) => point(p, yRoi(roiAt(p, 0.95)))));
        svg.path(`M${band.join('L')}Z`, 'none', chartColors.band, 0);
        const chanceLine = sorted.map((p) => point(p, yChance(p.p_return_at_least_stake)));
        svg.path(`M${chanceLine.join('L')}`, chartColors.bar, 'none');
        svg.path(
            `M${sorted.map((p) => point(p, yRoi(roiAt(p, 0.5)))).join('L')}`,
            chartColors.median,
            'none',
        );
        for (const p of sorted) {
            const chance = p.p_return_at_least_stake;
            svg.circle(
                xOf(p.tickets),
                yChance(chance),
                3,
                chartColors.bar,
                `${p.view.tickets}: ${p.view.p_at_least.figure}`,
            );
            const median = roiAt(p, 0.5);
            svg.circle(
                xOf(p.tickets),
                yRoi(median),
                3,
                chartColors.median,
                `${p.view.tickets}: ${p.view.median_roi}`,
            );
        }
    }
    svg.line(left, yRoi(expectedRoi), width - right, yRoi(expectedRoi), chartColors.mean, {
        dash: '6 3',
        width: 1.5,
    });
    svg.text(width - right - 4, yRoi(expectedRoi) - 5, `${t.mean} ${expectedRoiText}`, {
        anchor: 'end',
        size: 11,
        fill: chartColors.mean,
        bold: true,
    });
    svg.text(width - right - 4, lowerTop + 14, `— ${t.median}   ▒ 5–95%`, {
        anchor: 'end',
        size: 11,
        fill: chartColors.median,
    });
    return svg.toString();
}

// One draw's mean return as a share of the stake at each jackpot of the cycle, against the
// advertised jackpot (on a log axis when it grows tenfold or more), the stake marked across: where
// the line passes it, a ticket is worth its price. `numbers` are the report's rows, `rows` their
// figures as the view writes them.
export function jackpotsChart(numbers, rows, stake, width, t) {
    const narrow = width < 500;
    const height = narrow ? 300 : 340;
    const left = narrow ? 48 : 64,
        right = 14,
        top = 20,
        bottom = 46;
    const svg = new Svg(width, height, t.jackpotsChartCaption);
    const plotWidth = width - left - right,
        plotHeight = height - top - bottom;
    const jackpots = numbers.map((row) => row.jackpot);
    const lowest = Math.min(...jackpots),
        highest = Math.max(...jackpots);
    const log = lowest > 0 && highest / lowest >= 10;
    const position = (jackpot) =>
        highest === lowest
            ? 0.5
            : log
              ? Math.log(jackpot / lowest) / Math.log(highest / lowest)
              : (jackpot - lowest) / (highest - lowest);
    const xOf = (jackpot) => left + position(jackpot) * plotWidth;
    const shares = numbers.map((row) => (row.expected_return / stake) * 100);
    const most = Math.max(120, ...shares);
    const step = niceStep(most, 4);
    const yTop = Math.ceil(most / step) * step;
    const yOf = (share) => top + plotHeight - (share / yTop) * plotHeight;
    for (let tick = 0; tick <= yTop + 1e-9; tick += step) {
        svg.line(left, yOf(tick), width - right, yOf(tick), chartColors.grid);
        svg.text(left - 6, yOf(tick) + 4, `${+tick.toFixed(1)}%`, { anchor: 'end', size: 11 });
    }
    svg.line(left, top + plotHeight, width - right, top + plotHeight, chartColors.axis);
    // The first and last jackpots under the axis, and a few between where they fit.
    const labelled = [0];
    for (let k = 1; k < rows.length - 1; ++k)
        if (
            xOf(jackpots[k]) - xOf(jackpots[labelled[labelled.length - 1]]) > 110 &&
            xOf(jackpots[rows.length - 1]) - xOf(jackpots[k]) > 110
        )
            labelled.push(k);
    if (rows.length > 1) labelled.push(rows.length - 1);
    for (const k of labelled) {
        const anchor =
            k === 0 && rows.length > 1 ? 'start' : k === rows.length - 1 ? 'end' : 'middle';
        svg.text(xOf(jackpots[k]), top + plotHeight + 16, rows[k].jackpot.replace(/\.\d+$/, ''), {
            anchor,
            size: 11,
        });
    }
    svg.text(left + plotWidth / 2, height - 6, t.jackpotsAxis(log), { anchor: 'middle', size: 12 });
    svg.text(left, top - 6, t.jackpotsShareAxis, { size: 12, bold: true });
    svg.line(left, yOf(100), width - right, yOf(100), chartColors.mean, {
        dash: '6 3',
        width: 1.5,
    });
    svg.text(width - right - 4, yOf(100) - 5, t.jackpotsStakeLine, {
        anchor: 'end',
        size: 11,
        fill: chartColors.mean,
        bold: true,
    });
    const line = numbers.map(
        (row, k) => `${xOf(jackpots[k]).toFixed(1)},${yOf(shares[k]).toFixed(1)}`,
    );
    svg.path(`M${line.join('L')}`, chartColors.bar, 'none');
    rows.forEach((row, k) =>
        svg.circle(
            xOf(jackpots[k]),
            yOf(shares[k]),
            3,
            row.must_be_won ? chartColors.mean : chartColors.bar,
            `${row.jackpot}: ${row.share}${row.must_be_won ? ` (${t.mustBeWon})` : ''}`,
        ),
    );
    return svg.toString();
}
