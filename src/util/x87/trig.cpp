#include "util/x87/internals.h"

using namespace x87;

// Sine and cosine of every finite argument, as the native Extended's (the
// C library's sinl and cosl on the x87) give them: the argument reduced by
// the nearest multiple of pi/2 exactly enough for every argument the format
// holds (Payne and Hanek's way: the bits of 2/pi that matter for its
// exponent, 256 of them, times its significand, in integers), the
// remainder rounded once; then a Taylor series of 14 terms on |r| <= pi/4
// (its first omitted term is below 2^-80), computed with the type's own
// operations, accurate to a few units in the last place.

namespace {

// The bits of 2/pi after the binary point, 64 a word, the first word's top
// bit the first: enough for the largest exponent and 256 bits past it.
constexpr uint64_t TWO_OVER_PI[] = {
    0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull, 0xfe5163abdebbc561ull,
    0xb7246e3a424dd2e0ull, 0x06492eea09d1921cull, 0xfe1deb1cb129a73eull, 0xe88235f52ebb4484ull,
    0xe99c7026b45f7e41ull, 0x3991d639835339f4ull, 0x9c845f8bbdf9283bull, 0x1ff897ffde05980full,
    0xef2f118b5a0a6d1full, 0x6d367ecf27cb09b7ull, 0x4f463f669e5fea2dull, 0x7527bac7ebe5f17bull,
    0x3d0739f78a5292eaull, 0x6bfb5fb11f8d5d08ull, 0x56033046fc7b6babull, 0xf0cfbc209af4361dull,
    0xa9e391615ee61b08ull, 0x6599855f14a06840ull, 0x8dffd8804d732731ull, 0x06061556ca73a8c9ull,
    0x60e27bc08c6b47c4ull, 0x19c367cddce8092aull, 0x8359c4768b961ca6ull, 0xddaf44d15719053eull,
    0xa5ff07053f7e33e8ull, 0x32c2de4f98327dbbull, 0xc33d26ef6b1e5ef8ull, 0x9f3a1f35caf27f1dull,
    0x87f121907c7c246aull, 0xfa6ed5772d30433bull, 0x15c614b59d19c3c2ull, 0xc4ad414d2c5d000cull,
    0x467d862d71e39ac6ull, 0x9b0062337cd2b497ull, 0xa7b4d55537f63ed7ull, 0x1810a3fc764d2a9dull,
    0x64abd770f87c6357ull, 0xb07ae715175649c0ull, 0xd9d63b3884a7cb23ull, 0x24778ad623545ab9ull,
    0x1f001b0af1dfce19ull, 0xff319f6a1e666157ull, 0x9947fbacd87f7eb7ull, 0x652289e83260bfe6ull,
    0xcdc4ef09366cd43full, 0x5dd7de16de3b5892ull, 0x9bde2822d2e88628ull, 0x4d58e232cac616e3ull,
    0x08cb7de050c017a7ull, 0x1df35be01834132eull, 0x6212830148835b8eull, 0xf57fb0adf2e91e43ull,
    0x4a48d36710d8ddaaull, 0x425faece616aa428ull, 0x0ab499d3f2a6067full, 0x775c83c2a3883c61ull,
    0x78738a5a8cafbdd7ull, 0x6f63a62dcbbff4efull, 0x818d67c12645ca55ull, 0x36d9cad2a8288d61ull,
    0xc277c9121426049bull, 0x4612c459c444c5c8ull, 0x91b24df31700ad43ull, 0xd4e5492910d5fdfcull,
    0xbe00cc941eeece70ull, 0xf53e1380f1ecc3e7ull, 0xb328f8c79405933eull, 0x71c1b3092ef3450bull,
    0x9c12887b20ab9fb5ull, 0x2ec292472f327b6dull, 0x550c90a7721fe76bull, 0x96cb314a1679e279ull,
    0x4189dff49794e884ull, 0xe6e29731996bed88ull, 0x365f5f0efdbbb49aull, 0x486ca46742727132ull,
    0x5d8db8159f09e5bcull, 0x25318d3974f71c05ull, 0x30010c0d68084b58ull, 0xee2c90aa4702e774ull,
    0x24d6bda67df77248ull, 0x6eef169fa6948ef6ull, 0x91b45153d1f20acfull, 0x3398207e4bf56863ull,
    0xb25f3edd035d407full, 0x8985295255c06437ull, 0x10d86d324832754cull, 0x5bd4714e6e5445c1ull,
    0x090b69f52ad56614ull, 0x9d072750045ddb3bull, 0xb4c576ea17f9877dull, 0x6b49ba271d296996ull,
    0xacccc65414ad6ae2ull, 0x9089d98850722cbeull, 0xa4049407777030f3ull, 0x27fc00a871ea49c2ull,
    0x663de06483dd9797ull, 0x3fa3fd94438c860dull, 0xde41319d39928c70ull, 0xdde7b7173bdf082bull,
    0x3715a0805c93805aull, 0x921110d8e80faf80ull, 0x6c4bffdb0f903876ull, 0x185915a562bbcb61ull,
    0xb989c7bd401004f2ull, 0xd2277549f6b6ebbbull, 0x22dbaa140a2f2689ull, 0x768364333b091a94ull,
    0x0eaa3a51c2a31daeull, 0xedaf12265c4dc26dull, 0x9c7a2d9756c0833full, 0x03f6f0098c402b99ull,
    0x316d07b43915200cull, 0x5bc3d8c492f54badull, 0xc6a5ca4ecd37a736ull, 0xa9e69492ab6842ddull,
    0xde6319ef8c76528bull, 0x6837dbfcaba1ae31ull, 0x15dfa1ae00dafb0cull, 0x664d64b705ed3065ull,
    0x29bf56573aff47b9ull, 0xf96af3be75df9328ull, 0x3080abf68c6615cbull, 0x040622fa1de4d9a4ull,
    0xb33d8f1b5709cd36ull, 0xe9424ea4be13b523ull, 0x331aaaf0a8654fa5ull, 0xc1d20f3f0bcd785bull,
    0x76f923048b7b7217ull, 0x8953a6c6e26e6f00ull, 0xebef584a9bb7dac4ull, 0xba66aacfcf761d02ull,
    0xd12df1b1c1998c77ull, 0xadc3da4886a05df7ull, 0xf480c62ff0ac9aecull, 0xddbc5c3f6dded01full,
    0xc790b6db2a3a25a3ull, 0x9aaf009353ad0457ull, 0xb6b42d297e804ba7ull, 0x07da0eaa76a1597bull,
    0x2a12162db7dcfde5ull, 0xfafedb89fdbe896cull, 0x76e4fca90670803eull, 0x156e85ff87fd073eull,
    0x2833676186182aeaull, 0xbd4dafe7b36e6d8full, 0x3967955bbf3148d7ull, 0x8416df30432dc735ull,
    0x6125ce70c9b8cb30ull, 0xfd6cbfa200a4e46cull, 0x05a0dd5a476f21d2ull, 0x1262845cb9496170ull,
    0xe0566b0152993755ull, 0x50b7d51ec4f1335full, 0x6e13e4305da92e85ull, 0xc3b21d3632a1a4b7ull,
    0x08d4b1ea21f716e4ull, 0x698f77ff2780030cull, 0x2d408da0cd4f99a5ull, 0x20d3a2b30a5d2f42ull,
    0xf9b4cbda11d0be7dull, 0xc1db9bbd17ab81a2ull, 0xca5c6a0817552e55ull, 0x0027f0147f8607e1ull,
    0x640b148d4196debeull, 0x872afddab6256b34ull, 0x897bfef3059ebfb9ull, 0x4f6a68a82a4a5ac4ull,
    0x4fbcf82d985ad795ull, 0xc7f48d4d0da63a20ull, 0x5f57a4b13f149538ull, 0x800120cc86dd71b6ull,
    0xdec9f560bf11654dull, 0x6b0701acb08cd0c0ull, 0xb24855510efb1ec3ull, 0x72953b06a33540c0ull,
    0x7bdc06cc45e0fa29ull, 0x4ec8cad641f3e8deull, 0x647cd8649b31bed9ull, 0xc397a4d45877c5e3ull,
    0x6913daf03c3aba46ull, 0x18465f7555f5bdd2ull, 0xc6926e5d2eaced44ull, 0x0e423e1c87c461e9ull,
    0xfd29f3d6e7ca7c22ull, 0x35916fc5e0088dd7ull, 0xffe26a6ec6fdb0c1ull, 0x0893745d7cb2ad6bull,
    0x9d6ecd7b723e6a11ull, 0xc6a9cff7df7329baull, 0xc9b55100b70db2e2ull, 0x24ba74607de58ad8ull,
    0x742c150d0c188194ull, 0x667e162901767a9full, 0xbefdfdef4556367eull, 0xd913d9ecb9ba8bfcull,
    0x97c427a831c36ef1ull, 0x36c59456a8d8b5a8ull, 0xb40ecccf2d891234ull, 0x576f89562ce3ce99ull,
    0xb920d6aa5e6b9c2aull, 0x3ecc5f114a0bfdfbull, 0xf4e16d3b8e2c86e2ull, 0x84d4e9a9b4fcd1eeull,
    0xefc9352e61392f44ull, 0x2138c8d91b0afc81ull, 0x6a4afbd81c2f84b4ull, 0x538c994ecc2254dcull,
    0x552ad6c6c096190bull, 0xb8701a649569605aull, 0x26ee523f0f117f11ull, 0xb5f4f5cbfc2dbc34ull,
    0xeebc34cc5de8605eull, 0xdd9b8e67ef3392b8ull, 0x17c99b5861bc57e1ull, 0xc68351103ed84871ull,
    0xdddd1c2da118af46ull, 0x2c21d7f359987ad9ull, 0xc0549efa864ffc06ull, 0x56ae79e536228922ull,
    0xad38dc9367aae855ull, 0x3826829be7caa40dull, 0x51b133990ed7a948ull, 0x0569f0b265a7887full,
    0x974c8836d1f9b392ull, 0x214a827b21cf98dcull, 0x9f405547dc3a74e1ull, 0x42eb67df9dfe5fd4ull,
    0x5ea4677b7aacbaa2ull, 0xf65523882b55ba41ull, 0x086e59862a218347ull, 0x39e6e389d49ee540ull,
    0xfb49e956ffca0f1cull, 0x8a59c52bfa94c5c1ull, 0xd3cfc50fae5adb86ull, 0xc5476243853b8621ull,
    0x94792c8761107b4cull, 0x2a1a2c8012bf4390ull, 0x2688893c78e4c4a8ull, 0x7bdbe5c23ac4eaf4ull,
    0x268a67f7bf920d2bull, 0xa365b1933d0b7cbdull, 0xdc51a463dd27dde1ull, 0x6919949a9529a828ull,
    0xce68b4ed09209f44ull, 0xca984e638270237cull, 0x7e32b90f8ef5a7e7ull, 0x561408f1212a9db5ull,
    0x4d7e6f5119a5abf9ull, 0xb5d6df8261dd9602ull, 0x36169f3ac4a1a283ull, 0x6ded727a8d39a9b8ull,
    0x825c326b5b2746edull, 0x34007700d255f4fcull, 0x4d59018071e0e13full, 0x89b295f364a8f1aeull,
    0xa74b38fc4ceab2bbull, 0x47270babc3a734baull, 0x6052dd34f8563aebull, 0x7e8a31bb365895b7ull,
};
constexpr int TWO_OVER_PI_BITS = static_cast<int>(sizeof TWO_OVER_PI * 8);

// pi/2, rounded to 127 bits: PI_2 * 2^-126.
constexpr unsigned __int128 PI_2 = (static_cast<unsigned __int128>(0x6487ED5110B4611Aull) << 64) | 0x62633145C06E0E69ull;

// 64 bits of 2/pi from bit `from` on (1 the first after the point).
uint64_t twoOverPiBits(int from) {
    const int at = from - 1;
    const int word = at / 64;
    const int offset = at % 64;
    const uint64_t high = TWO_OVER_PI[word];
    if (offset == 0) {
        return high;
    }
    const uint64_t low = word + 1 < TWO_OVER_PI_BITS / 64 ? TWO_OVER_PI[word + 1] : 0;
    return (high << offset) | (low >> (64 - offset));
}

// An unsigned integer of `Words` 64-bit words, the lowest first.
template <int Words>
struct Wide {
    uint64_t w[Words] = {};

    bool bit(int i) const { return i >= 0 && i < 64 * Words && ((w[i / 64] >> (i % 64)) & 1) != 0; }

    // The 64 bits from bit i up (bits outside the number read as 0).
    uint64_t bits64(int i) const {
        uint64_t v = 0;
        for (int k = 0; k < 64; ++k) {
            v |= static_cast<uint64_t>(bit(i + k)) << k;
        }
        return v;
    }

    // The highest bit set below `below`, -1 for none.
    int highestBelow(int below) const {
        for (int i = below - 1; i >= 0; --i) {
            if (bit(i)) {
                return i;
            }
        }
        return -1;
    }

    bool anyBelow(int below) const { return highestBelow(below) >= 0; }
};

// r = |a| - k pi/2, k the nearest whole number (p its parts, |a| >= 2^-1);
// the quadrant k mod 4.  |a| = sig 2^E; |a| 2/pi = sig 2^E sum t_i 2^-i,
// and the bits t_i with E - i >= 2 add multiples of 4 (sig is whole), which
// leave the quadrant alone: the 256 bits from max(1, E - 1) on are all that
// count, and what is left out after them is below 2^-190.
SoftExtended reduce(const Parts& p, int& quadrant) {
    const int e = p.exp - BIAS - 63;
    const int from = e - 1 > 1 ? e - 1 : 1;
    // The window of 2/pi, its lowest bit (bit from + 255) at the bottom.
    uint64_t window[4];
    for (int k = 0; k < 4; ++k) {
        window[3 - k] = twoOverPiBits(from + 64 * k);
    }
    // y = sig * window * 2^(e - from - 255): the point after `point` bits.
    Wide<5> y;
    unsigned __int128 carry = 0;
    for (int k = 0; k < 4; ++k) {
        const unsigned __int128 t = static_cast<unsigned __int128>(p.sig) * window[k] + carry;
        y.w[k] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }
    y.w[4] = static_cast<uint64_t>(carry);
    const int point = from + 255 - e;
    quadrant = static_cast<int>(y.bit(point)) | (static_cast<int>(y.bit(point + 1)) << 1);
    // The nearest whole number: from a half up, the one above, and the
    // fraction's complement to 1 below zero.
    const bool negative = y.bit(point - 1);
    Wide<5> f;
    for (int k = 0; k < 5; ++k) {
        f.w[k] = negative ? ~y.w[k] : y.w[k];
    }
    if (negative) {
        quadrant = (quadrant + 1) & 3;
        for (int k = 0; k < 5 && ++f.w[k] == 0; ++k) {
        }
    }
    // |fraction| = f mod 2^point, times 2^-point.  Its leading 128 bits,
    // and whether any below them is set.
    const int top = f.highestBelow(point);
    if (top < 0) {
        return signedZero(false);
    }
    const int low = top - 127;
    const unsigned __int128 lead = (static_cast<unsigned __int128>(f.bits64(low + 64)) << 64) | f.bits64(low);
    const bool sticky = low > 0 && f.anyBelow(low);
    // r = lead * 2^(low - point) * PI_2 * 2^-126: the 256-bit product's top
    // half, with a sticky bit for the rest, rounded once.
    const uint64_t a[2] = {static_cast<uint64_t>(lead), static_cast<uint64_t>(lead >> 64)};
    const uint64_t b[2] = {static_cast<uint64_t>(PI_2), static_cast<uint64_t>(PI_2 >> 64)};
    uint64_t product[4] = {};
    for (int i = 0; i < 2; ++i) {
        unsigned __int128 c = 0;
        for (int j = 0; j < 2; ++j) {
            const unsigned __int128 t = static_cast<unsigned __int128>(a[i]) * b[j] + product[i + j] + c;
            product[i + j] = static_cast<uint64_t>(t);
            c = t >> 64;
        }
        product[i + 2] = static_cast<uint64_t>(c);
    }
    const unsigned __int128 high = (static_cast<unsigned __int128>(product[3]) << 64) | product[2];
    const bool rest = product[1] != 0 || product[0] != 0 || sticky;
    return normaliseRound(signBits(negative), high | static_cast<unsigned __int128>(rest),
                          128 + low - point - 126);
}

SoftExtended sinSeries(SoftExtended x) {
    const SoftExtended x2 = x * x;
    SoftExtended term = x;
    SoftExtended sum = x;
    for (int i = 1; i <= 14; ++i) {
        term = -term * x2 / SoftExtended((2 * i) * (2 * i + 1));
        sum = sum + term;
    }
    return sum;
}

SoftExtended cosSeries(SoftExtended x) {
    const SoftExtended x2 = x * x;
    SoftExtended term = SoftExtended(1);
    SoftExtended sum = SoftExtended(1);
    for (int i = 1; i <= 14; ++i) {
        term = -term * x2 / SoftExtended((2 * i - 1) * (2 * i));
        sum = sum + term;
    }
    return sum;
}

// The sine (cosine true: the cosine) of a.  The series' argument and the
// quadrant come from |a|; sin(-a) = -sin(a), cos(-a) = cos(a).
SoftExtended sineOrCosine(SoftExtended a, bool cosine) {
    switch (kindOf(a)) {
    case Kind::Zero:
        return cosine ? SoftExtended(1) : a;
    case Kind::NaN:
        return quieted(a);
    case Kind::Infinite:
    case Kind::Invalid:
        return INDEFINITE;
    case Kind::Finite:
        break;
    }
    const Parts p = partsOf(a);
    int q = 0;
    // Below 2^-1 the argument is within pi/4 already.
    const SoftExtended r = p.exp - BIAS < -1 ? fabs(a) : reduce(p, q);
    const int turn = (q + (cosine ? 1 : 0)) & 3;
    SoftExtended v;
    switch (turn) {
    case 0: v = sinSeries(r); break;
    case 1: v = cosSeries(r); break;
    case 2: v = -sinSeries(r); break;
    default: v = -cosSeries(r); break;
    }
    return !cosine && p.negative ? -v : v;
}

}  // namespace

SoftExtended sin(SoftExtended a) { return sineOrCosine(a, false); }

SoftExtended cos(SoftExtended a) { return sineOrCosine(a, true); }
