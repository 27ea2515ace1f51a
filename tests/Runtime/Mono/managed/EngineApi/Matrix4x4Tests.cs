using System;
using VeltoEngine;

public static class Matrix4x4Tests
{
    private const float kTolerance = 1e-5f;

    // Element i holds i + 1.
    private static Matrix4x4 Counting()
    {
        Matrix4x4 m = new Matrix4x4();
        for (int i = 0; i < 16; ++i)
            m[i] = i + 1;
        return m;
    }

    public static void ElementsAreColumnMajor()
    {
        Matrix4x4 m = Counting();
        Expect.Same(10f, m[1, 2], "[1, 2] is element 9");
        Expect.Same(10f, m.m12, "element 9 is m12");
        Expect.Same(5f, m[4, 0], "[4, 0] reads element 4 ([0, 1])");
        Expect.Same(new Vector4(13f, 14f, 15f, 16f), m.GetColumn(3), "column 3");
        m[2, 1] = -1f;
        Expect.Same(-1f, m[6], "[2, 1] writes element 6");
        Expect.Same(-1f, m.m21, "m21");

        Matrix4x4 rows = Matrix4x4.zero;
        rows.SetRow(0, new Vector4(1f, 2f, 3f, 4f));
        Expect.Same(new Vector4(1f, 2f, 3f, 4f), new Vector4(rows.m00, rows.m01, rows.m02, rows.m03), "SetRow 0");
        Expect.Same(new Vector4(1f, 0f, 0f, 0f), rows.GetColumn(0), "SetRow leaves the rest");
    }

    public static void IndexChecks()
    {
        Matrix4x4 m = Counting();
        Expect.Throws<IndexOutOfRangeException>(() => { float unused = m[16]; }, "read 16");
        Expect.Throws<IndexOutOfRangeException>(() => { float unused = m[-1]; }, "read -1");
        Expect.Throws<IndexOutOfRangeException>(() => { m[16] = 0f; }, "write 16");
        Expect.Throws<IndexOutOfRangeException>(() => { float unused = m[0, 4]; }, "read [0, 4]");
        Expect.Throws<IndexOutOfRangeException>(() => { float unused = m[-1, 0]; }, "read [-1, 0]");
        Expect.Same(Counting(), m, "refused writes change nothing");
    }

    public static void InverseOfASingularMatrixIsZero()
    {
        Expect.Same(Matrix4x4.zero, Matrix4x4.Inverse(Matrix4x4.zero), "the zero matrix");
        Matrix4x4 rowOfZeros = Counting();
        rowOfZeros.SetRow(2, Vector4.zero);
        Expect.Same(Matrix4x4.zero, rowOfZeros.inverse, "a row of zeros");
        Expect.Same(Matrix4x4.identity, Matrix4x4.identity.inverse, "the identity");

        Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.AngleAxis(30f, Vector3.up),
            new Vector3(2f, 2f, 2f));
        Matrix4x4 product = trs.inverse * trs;
        for (int i = 0; i < 16; ++i)
            Expect.Near(Matrix4x4.identity[i], product[i], kTolerance, "inverse * matrix [" + i + "]");
    }

    public static void TranslationRotationScale()
    {
        Matrix4x4 translation = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.identity, Vector3.one);
        Expect.Same(new Vector4(1f, 2f, 3f, 1f), translation.GetColumn(3), "translation column");
        Expect.Same(new Vector4(1f, 0f, 0f, 0f), translation.GetColumn(0), "column 0");

        Matrix4x4 trs = Matrix4x4.identity;
        trs.SetTRS(new Vector3(10f, 0f, 0f), Quaternion.AngleAxis(90f, Vector3.forward), new Vector3(2f, 2f, 2f));
        Expect.Near(new Vector3(10f, 2f, 0f), trs.MultiplyPoint(Vector3.right), kTolerance, "MultiplyPoint");
        Expect.Near(new Vector3(10f, 2f, 0f), trs.MultiplyPointAffine(Vector3.right), kTolerance,
            "MultiplyPointAffine");
        Expect.Near(new Vector3(0f, 2f, 0f), trs.MultiplyVector(Vector3.right), kTolerance, "MultiplyVector");
        Vector4 transformed = trs * new Vector4(1f, 0f, 0f, 1f);
        Expect.Near(new Vector3(10f, 2f, 0f), new Vector3(transformed.x, transformed.y, transformed.z), kTolerance,
            "times a Vector4");
        Expect.Same(1f, transformed.w, "w of the Vector4 product");
    }

    public static void ProjectivePointTransform()
    {
        Matrix4x4 m = Matrix4x4.identity;
        m.m33 = 2f;
        m.m03 = 4f;
        Expect.Same(new Vector3(2.5f, 1f, 1.5f), m.MultiplyPoint(new Vector3(1f, 2f, 3f)), "divides by w");
        Expect.Same(new Vector3(5f, 2f, 3f), m.MultiplyPointAffine(new Vector3(1f, 2f, 3f)), "affine ignores w");
        m.m33 = 0f;
        Vector3 atInfinity = m.MultiplyPoint(new Vector3(1f, 2f, 3f));
        Expect.True(float.IsPositiveInfinity(atInfinity.x), "w of 0 gives infinities");
    }

    public static void Products()
    {
        Matrix4x4 m = Counting();
        Expect.Same(m, Matrix4x4.identity * m, "identity * m");
        Expect.Same(m, m * Matrix4x4.identity, "m * identity");
        Matrix4x4 move = Matrix4x4.TRS(new Vector3(1f, 0f, 0f), Quaternion.identity, Vector3.one);
        Matrix4x4 scale = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(3f, 3f, 3f));
        // scale applies first, then move.
        Expect.Same(new Vector3(4f, 0f, 0f), (move * scale).MultiplyPoint(Vector3.right), "order of a product");
        Matrix4x4 squared = m * m;
        Expect.Same(90f, squared[0, 0], "[0, 0] of the square");
        Expect.Same(600f, squared[3, 3], "[3, 3] of the square");
    }

    public static void EqualityAndHash()
    {
        Matrix4x4 a = Counting();
        Matrix4x4 b = a;
        b.m23 = a.m23 + 1e-6f;
        Expect.True(a == b, "columns less than 1e-5 apart are ==");
        Expect.False(a != b, "and not !=");
        Expect.False(a.Equals(b), "but Equals is exact");
        Expect.True(a.Equals(Counting()), "Equals a copy");
        Expect.False(a.Equals(Counting().GetColumn(0)), "a Vector4 is no matrix");
        b.m23 = a.m23 + 1f;
        Expect.False(a == b, "a column 1 apart");
        Matrix4x4 nan = Counting();
        nan.m11 = float.NaN;
        Expect.True(nan.Equals(nan), "NaN equals NaN");
        Matrix4x4 same = nan;
        Expect.False(nan == same, "but is not ==");
        Expect.True(nan != same, "and is !=");

        Matrix4x4 identity = Matrix4x4.identity;
        int one = 0x3F800000;
        Expect.Equal(Vector4.zero.GetHashCode(), Matrix4x4.zero.GetHashCode(), "zero");
        Expect.Equal(one ^ ((one << 2) << 2) ^ ((one >> 2) >> 2) ^ ((one >> 1) >> 1), identity.GetHashCode(),
            "identity: column hashes combined");
    }
}
