using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a material: a shader with the property values it is drawn with.
    // Properties are set by the names the shader declares; a name the shader
    // does not declare still reaches the material's property values.
    public class Material : Object
    {
        // The property the colour members set, and the one the texture,
        // texture offset and texture scale members set.
        private const string kColorProperty = "_Color";
        private const string kMainTextureProperty = "_MainTex";

        // A material whose shader is made from ShaderText text.
        public Material(string contents)
        {
            Internal_CreateWithString(this, contents);
        }

        public Material(Shader shader)
        {
            Internal_CreateWithShader(this, shader);
        }

        // The material's shader (the default shader when it has none).
        public extern Shader shader
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Color color
        {
            set { SetColor(kColorProperty, value); }
        }

        public Texture texture
        {
            set { SetTexture(kMainTextureProperty, value); }
        }

        public Vector2 textureOffset
        {
            set { SetTextureOffset(kMainTextureProperty, value); }
        }

        public Vector2 textureScale
        {
            set { SetTextureScale(kMainTextureProperty, value); }
        }

        public void SetColor(string propertyName, Color color)
        {
            INTERNAL_CALL_SetColor(this, propertyName, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetColor(Material self, string propertyName, ref Color color);

        // A vector property is a colour property with x, y, z, w as r, g, b, a.
        public void SetVector(string propertyName, Vector4 vector)
        {
            SetColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
        }

        // A null texture clears the property.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(string propertyName, Texture texture);

        public void SetTextureOffset(string propertyName, Vector2 offset)
        {
            INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetTextureOffset(Material self, string propertyName,
            ref Vector2 offset);

        public void SetTextureScale(string propertyName, Vector2 scale)
        {
            INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetTextureScale(Material self, string propertyName, ref Vector2 scale);

        public void SetMatrix(string propertyName, Matrix4x4 matrix)
        {
            INTERNAL_CALL_SetMatrix(this, propertyName, ref matrix);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetMatrix(Material self, string propertyName, ref Matrix4x4 matrix);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(string propertyName, float value);

        // The number of passes of the shader's first subshader.
        public extern int passCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Prepares a pass for immediate drawing; false (logged for an index
        // out of range) when it could not.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetPass(int pass);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateWithString(Material mono, string contents);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateWithShader(Material mono, Shader shader);

        // The saved property values of another material; the shader stays.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyPropertiesFromMaterial(Material mat);
    }
}
