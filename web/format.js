// Numbers as lotteryStudy writes them, for what the page formats itself: printf's %g, %f and %e
// (fmt's, rounding an exact tie to even where JavaScript's toFixed rounds it up), a probability
// with its "1 in X" in the page's language, an error bound rounded up, an axis step, and text for
// SVG. tests/web/format.test.mjs holds each against the engine's own on a table of values.

// |value| as its decimal digits, the first one at 10^exponent: exact, since toFixed writes the
// exact expansion up to a hundred decimals and a double from 2^53 on is a whole number; below
// 1e-80, to sixty digits, past which printf's rounding cannot tell.
function expansion(value) {
    const magnitude = Math.abs(value);
    if (magnitude === 0) return { digits: '0', exponent: 0 };
    if (magnitude >= 1e21) {
        const digits = BigInt(magnitude).toString();
        return { digits: digits.replace(/0+$/, ''), exponent: digits.length - 1 };
    }
    if (magnitude < 1e-80) {
        const [mantissa, power] = magnitude.toExponential(60).split('e');
        return { digits: mantissa.replace('.', '').replace(/0+$/, ''), exponent: Number(power) };
    }
    const [whole, fraction] = magnitude.toFixed(100).split('.');
    const all = (whole === '0' ? '' : whole) + fraction;
    const lead = all.search(/[1-9]/);
    const exponent = whole === '0' ? -(lead + 1) : whole.length - 1;
    return { digits: all.slice(lead).replace(/0+$/, ''), exponent };
}

// The expansion rounded to `count` significant digits (at least one), ties to even.
function rounded({ digits, exponent }, count) {
    if (digits.length <= count) return { digits: digits.padEnd(count, '0'), exponent };
    const kept = digits.slice(0, count);
    const rest = digits.slice(count);
    const odd = Number(kept.at(-1)) % 2 === 1;
    const up = rest[0] > '5' || (rest[0] === '5' && (/[1-9]/.test(rest.slice(1)) || odd));
    if (!up) return { digits: kept, exponent };
    const next = (BigInt(kept) + 1n).toString();
    if (next.length > count) return { digits: next.slice(0, count), exponent: exponent + 1 };
    return { digits: next, exponent };
}

function signOf(value) {
    return value < 0 || Object.is(value, -0) ? '-' : '';
}

function nonFinite(value) {
    if (Number.isNaN(value) || typeof value !== 'number') return 'nan';
    return value < 0 ? '-inf' : 'inf';
}

// Digits whose first is at 10^exponent, written with `decimals` decimals.
function positional(digits, exponent, decimals) {
    let whole = '0';
    let fraction;
    if (exponent >= 0) {
        const padded = digits.padEnd(exponent + 1 + decimals, '0');
        whole = padded.slice(0, exponent + 1);
        fraction = padded.slice(exponent + 1, exponent + 1 + decimals);
    } else {
        fraction = ('0'.repeat(-exponent - 1) + digits).padEnd(decimals, '0').slice(0, decimals);
    }
    return decimals > 0 ? `${whole}.${fraction}` : whole;
}

function exponentText(exponent) {
    return `e${exponent < 0 ? '-' : '+'}${String(Math.abs(exponent)).padStart(2, '0')}`;
}

function trimmed(text) {
    return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
}

// printf's %.Nf.
export function fixed(value, decimals) {
    if (!Number.isFinite(value)) return nonFinite(value);
    const sign = signOf(value);
    const exact = expansion(value);
    const count = exact.exponent + 1 + decimals;
    if (value === 0 || count < 0) return sign + positional('0', 0, decimals);
    if (count === 0) {
        const up = exact.digits[0] > '5' || (exact.digits[0] === '5' && exact.digits.length > 1);
        return sign + (up ? positional('1', -decimals, decimals) : positional('0', 0, decimals));
    }
    const { digits, exponent } = rounded(exact, count);
    return sign + positional(digits, exponent, decimals);
}

// printf's %.Ne.
export function formatE(value, decimals = 2) {
    if (!Number.isFinite(value)) return nonFinite(value);
    const sign = signOf(value);
    if (value === 0) return `${sign}${positional('0', 0, decimals)}e+00`;
    const { digits, exponent } = rounded(expansion(value), decimals + 1);
    const mantissa = decimals > 0 ? `${digits[0]}.${digits.slice(1)}` : digits[0];
    return sign + mantissa + exponentText(exponent);
}

// printf's %.Ng: N significant digits, trailing zeros dropped, the exponent form for the small
// and the large.
export function formatG(value, significant = 6) {
    if (!Number.isFinite(value)) return nonFinite(value);
    const sign = signOf(value);
    if (value === 0) return `${sign}0`;
    const { digits, exponent } = rounded(expansion(value), significant);
    if (exponent < -4 || exponent >= significant)
        return sign + trimmed(`${digits[0]}.${digits.slice(1)}`) + exponentText(exponent);
    return sign + trimmed(positional(digits, exponent, significant - 1 - exponent));
}

// A percentage as the report writes it: 28.88%.
export function percent(value, decimals = 2) {
    return `${fixed(value, decimals)}%`;
}

// X of "1 in X": one decimal below a thousand, none above.
export function oneInNumber(probability) {
    if (!(probability > 0)) return '0';
    const oneIn = 1 / probability;
    // Beyond 10^15 the digits mean nothing to a reader; beyond the doubles, there are none.
    if (!Number.isFinite(oneIn)) return 'more than 1e+308';
    if (oneIn >= 1e15) return formatG(oneIn, 3);
    return fixed(oneIn, oneIn < 1000 ? 1 : 0);
}

// A probability, with "1 in X" beside it when it is small enough to read that way; `oneIn` says
// "1 in X" in the page's language.
export function probabilityText(probability, oneIn = (x) => `1 in ${x}`) {
    if (!(probability > 0)) return '0';
    if (probability > 0.5) return formatG(probability);
    return `${formatG(probability)} (${oneIn(oneInNumber(probability))})`;
}

// An error bound rounded up to two significant digits, so that it still holds: 2.7e-13. A bound
// that is not a number says so.
export function boundText(bound) {
    if (typeof bound !== 'number' || !Number.isFinite(bound)) return nonFinite(bound);
    if (!(bound > 0)) return '0';
    let exponent = 0;
    let mantissa = bound;
    while (mantissa >= 10) {
        mantissa /= 10;
        ++exponent;
    }
    while (mantissa < 1) {
        mantissa *= 10;
        --exponent;
    }
    let tenths = Math.ceil(mantissa * 10 * (1 - 1e-12));
    if (tenths >= 100) {
        tenths = 10;
        ++exponent;
    }
    const power =
        exponent < 0 ? `-${String(-exponent).padStart(2, '0')}` : String(exponent).padStart(3, '0');
    return `${fixed(tenths / 10, 1)}e${power}`;
}

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least value (1 for a value
// that is not positive): an axis step that reads well.
export function roundStep(value) {
    if (!(value > 0)) return 1;
    let power = 1;
    while (power * 10 <= value) power *= 10;
    while (power > value) power /= 10;
    for (const factor of [1, 2, 2.5, 5, 10])
        if (factor * power >= value * (1 - 1e-12)) return factor * power;
    return 10 * power;
}

// Text with the characters that XML reserves in text escaped: an SVG label.
export function escapeXml(text) {
    return String(text).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
}

// The same for a value between double quotes.
export function escapeAttribute(text) {
    return escapeXml(text).replace(/"/g, '&quot;');
}

// An amount with the game's currency, where it has one.
export function moneyText(amount, currency) {
    return currency ? `${amount} ${currency}` : String(amount);
}

// A number with the digit groups of the page's language (Intl.NumberFormat) and `decimals`
// decimals: what the page writes for a reader, where lotteryStudy's own form is not needed.
export function grouped(value, language, decimals = 0) {
    if (!Number.isFinite(value)) return nonFinite(value);
    const options = { minimumFractionDigits: decimals, maximumFractionDigits: decimals };
    return new Intl.NumberFormat(language, options).format(value);
}

// An amount with the game's currency, grouped for the reader.
export function moneyIn(amount, currency, language, decimals = 0) {
    const text = grouped(amount, language, decimals);
    return currency ? `${text} ${currency}` : text;
}

// The decimals an exact amount in the currency's units is shown with: its currency's when it
// holds a fraction of a unit (2.84), none when it is whole (2), as lotteryStudy writes it.
export function amountDecimals(amount, currencyDecimals) {
    return Number.isInteger(amount) ? 0 : currencyDecimals;
}

// Amounts for a column: all with the currency's decimals when any has a fraction of a unit.
export function amountColumn(amounts, language, currencyDecimals) {
    const decimals = amounts.every(Number.isInteger) ? 0 : currencyDecimals;
    return amounts.map((amount) => grouped(amount, language, decimals));
}

// X of "1 in X" for a reader: whole from 10 on, one decimal below, grouped.
export function oneInGrouped(probability, language) {
    if (!(probability > 0)) return null;
    const oneIn = 1 / probability;
    if (!Number.isFinite(oneIn) || oneIn >= 1e15) return formatG(oneIn, 3);
    return grouped(oneIn, language, oneIn < 10 ? 1 : 0);
}
